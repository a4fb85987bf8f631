# The services old-to-new edits as GNU sed runs them, for timing against quorvel-cli.
s/\r$//
s/\r$//
/ position=/!s/\(diseqc="[^"]*"\)/\1 position="0"/
/inversion=/!s/symbol_rate=/inversion="0" symbol_rate=/g
s/service_type="00/service_type="/g
s/ channel_nr="0"//g
s/fec_inner="5"/fec_inner="7"/g
s/fec_inner="4"/fec_inner="5"/g
s/$/\r/

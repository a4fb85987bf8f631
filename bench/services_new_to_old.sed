# The services new-to-old edits as GNU sed runs them, for timing against quorvel-cli.
s/\r$//
s/\r$//
s/ position="0"//g
s/ inversion="0"//g
s/service_type="/service_type="00/g
s/fec_inner="5"/fec_inner="4"/g
s/fec_inner="7"/fec_inner="5"/g
/ channel_nr=/!s/\(service_type="[^"]*"\)/\1 channel_nr="0"/
s/$/\r/

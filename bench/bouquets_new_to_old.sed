# The bouquets new-to-old edits as GNU sed runs them, for timing against quorvel-cli.
s/\r$//
s/\r$//
s/ tsid="[^"]*"//g
s/ sat_position="0"//g
s/$/\r/

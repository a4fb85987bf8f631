# The bouquets old-to-new edits as GNU sed runs them, for timing against quorvel-cli.
s/\r$//
s/\r$//
/ tsid=/!s/onid=/tsid="????" onid=/g
/ sat_position=/!s/\(onid="[^"]*"\)/\1 sat_position="0"/
s/$/\r/

# Runs before every script call, in the globals of __main__: the names set
# here stay visible to the scripts.
import sys

ts = __ts__

# Scripts recorded for the earlier interpreter loop with xrange.
xrange = range

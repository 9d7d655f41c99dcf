// Owner of a precompiled header that the libraries reuse; it has no code.

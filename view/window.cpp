// Window callbacks.

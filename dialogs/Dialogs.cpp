// Dialog modules are listed in this library.

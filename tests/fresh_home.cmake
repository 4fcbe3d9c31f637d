# Makes the tests' home empty, with the runtime folder only its owner may enter (Qt refuses any
# other).
file(REMOVE_RECURSE "${HOME}")
file(MAKE_DIRECTORY "${HOME}/runtime")
file(CHMOD "${HOME}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

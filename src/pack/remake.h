// -c --from: a pack made again from its listing (tolvex -l --json --exact)
// and the files extracted from it.
#pragma once

#include <string>

#include "finish.h"

// Makes the pack pack_path of the listing and the folder dir: every
// entry's header and the bytes around the entries as the listing keeps
// them, each entry's data the file the listing names in dir, or, where the
// listing holds the data itself, that. A file changed since gives its
// entry its new bytes and size. Whatever can't be taken is refused before
// anything is written: status 1; 5 where the writing or a file's reading
// failed.
Status remake_pack(const std::string& pack_path, const std::string& listing,
                   const std::string& dir, bool replace);

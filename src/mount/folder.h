// The pack's index as a read-only folder of one level, over FUSE.
#pragma once

#include <string>

// Mounts the folder at dir, goes into the background unless foreground, and
// serves it until it is unmounted or the program is told to end. The status
// to end with: 0 once unmounted, 1 when FUSE could not mount it (FUSE has
// said why on standard error).
int serve_folder(const std::string& dir, const std::string& pack_path, bool foreground);

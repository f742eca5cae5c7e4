// DOS's names (short_names.cpp): the rules the DOS build creates files by,
// which a pack made with DOS names cuts its stored names by too.
#pragma once

#include <string>

// A base name of code page 437 bytes as DOS makes it: the rules of any
// system a file may land on, then DOS's own, cut to 8.3. The case stays.
std::string short_name(const std::string& name);

// The entries a run takes: -i and -x, patterns of code page 437 text.
#pragma once

#include <string>
#include <vector>

// Sets the patterns for the whole run; with none, every entry is chosen.
void choose_entries(const std::vector<std::string>& include,
                    const std::vector<std::string>& exclude);

// Whether patterns were given at all.
bool choosing();

// Whether the entry of that stored name is taken: it matches some -i
// pattern, or there is none, and no -x pattern. A pattern holding \ or /
// (either stands for the other) matches the whole stored name, any other
// its last part; * is any run of bytes, ? one byte, and a pattern ending
// in ".*" also matches a name without a dot there, as DOS matches.
// Letters A-Z and a-z are alike, as the pack's checks fold them.
bool entry_chosen(const std::string& stored);

// The -i patterns that have matched no entry yet.
std::vector<std::string> unmatched_includes();

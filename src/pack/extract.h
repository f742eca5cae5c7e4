#pragma once

#include <cstddef>
#include <string>

#include "pack/stream.h"

// Set by the run driver before the first entry.
extern std::string dest_dir;     // empty, or ending in a separator
extern std::string dest_shown;   // dest_dir as the messages show it
// What becomes of every file found in the way.
enum Answer { answer_ask, answer_replace_all, answer_keep_all };
extern Answer every_answer;

// The data passes in blocks of this size, each followed by its progress line.
constexpr size_t copy_block = 16000;

// Extracts the sound entry whose header next_entry has just read, its
// stored name stored.
void extract_entry(PackStream* pack, const std::string& stored);

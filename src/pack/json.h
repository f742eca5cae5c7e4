// The JSON listing: one object for each pack on a line of its own (JSON
// Lines), written out to standard output as the pack is read, in pieces,
// so a pack of 65,535 entries needs no more memory than one of three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whether this build writes the listing at all (json_none.cpp: not DOS's).
bool json_listing_built();

// The commas between members and elements are the writer's: a value
// follows its key, or stands alone in an array.
void json_begin_object();
void json_end_object();
void json_begin_array();
void json_end_array();
void json_key(const char* key);

// Code page 437 bytes as a string: 0x80-0xFF as their characters, every
// other byte as itself (a control one escaped), so each byte has a
// character of its own and the bytes can be had back.
void json_cp437(const uint8_t* p, size_t n);
// The same string in pieces, as it is read.
void json_string_begin();
void json_string_cp437(const uint8_t* p, size_t n);
void json_string_end();
// Text in UTF-8, a byte that is not part of a character as U+FFFD.
void json_utf8(const std::string& s);
void json_number(uint64_t n);
void json_bool(bool b);
void json_null();
void json_hex(const uint8_t* p, size_t n);  // lowercase hex digits
// The same in pieces, inside json_string_begin and json_string_end.
void json_string_hex(const uint8_t* p, size_t n);
// An array of n arrays of two numbers each: [[1,2],[5,9]].
void json_number_pairs(const uint64_t (*pairs)[2], size_t n);

// Ends the line and writes out what is waiting; false where standard output
// took less than all of it.
bool json_line_end();

// Whether every write so far was taken whole.
bool json_written();

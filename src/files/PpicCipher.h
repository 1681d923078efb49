#pragma once
// The scrambled panel image form ".PPIC": a PNG file whose bytes are mixed with
// a fixed key, same length, nothing added. The key is a format constant: the
// scrambling keeps a panel's pictures from being opened as plain PNG files by
// accident and is no protection of any kind.
//
// Plain C++ without wxWidgets, so that the scrambling tool in tools/ppic builds
// from this file alone.
#include <cstddef>
#include <cstdint>
#include <string>

// Larger files are refused before anything is allocated; a panel picture is a
// few megabytes at most.
constexpr size_t MaxPpicBytes = size_t(64) * 1024 * 1024;

// Turns `size` PNG bytes into the scrambled form, in place.
void ScramblePpic(uint8_t* data, size_t size);
// The inverse of ScramblePpic, in place.
void DescramblePpic(uint8_t* data, size_t size);

// Reads file `from`, scrambles (or, with `descramble`, unscrambles) it and
// writes `to`. Empty text on success, else what went wrong.
std::string ConvertPpicFile(const std::string& from, const std::string& to, bool descramble);

// The command block through which a starting program (the front end, or a
// test's stand-in for it) hands the engine its command line and gets its end
// message back: the layout and the constants both sides must agree on.
// Constants only; each side keeps its own code.
//
// The block is an anonymous shared memory file (memfd) that the starting
// program creates, readable and writable, and that the engine inherits as an
// open descriptor. The engine's only argument is ADDRESS_KEY followed by that
// descriptor's number in decimal. The block's size is the memory file's size;
// its bytes hold, from TEXT_OFFSET on, one NUL-terminated text, which is in
// turn:
//   1. the engine's command line, written by the starting program;
//   2. the unexpected-error text, written by the engine as soon as it has
//      copied the command line out; it stays when a run does not end normally;
//   3. at a normal end, the run's end message (cut to fit the block).
#pragma once

#include <cstddef>
#include <string_view>

namespace kvproto {

// The argument's key as the starting program writes it. The engine takes it
// in any mix of upper and lower case, comparing the argument's first
// characters, folded to lower case, with ADDRESS_KEY_FOLDED.
inline constexpr std::string_view ADDRESS_KEY = "Adr=";
inline constexpr std::string_view ADDRESS_KEY_FOLDED = "adr=";

// The memory file's name. The system shows a memory file's descriptor link as
// MEMFD_LINK_PREFIX and this name; the engine accepts only a descriptor whose
// link starts with the prefix.
inline constexpr char MEMFD_NAME[] = "kvex-cmdblock";
inline constexpr std::string_view MEMFD_LINK_PREFIX = "/memfd:";

// Where the block's text starts.
inline constexpr std::size_t TEXT_OFFSET = 0;

// Characters of the unexpected-error text, the longest text that every run
// writes into the block (a longer end message is cut to fit).
inline constexpr std::size_t UNEXPECTED_TEXT_LEN = 93;
// The least size of a block: room for the unexpected-error text and its end.
// The engine refuses a smaller block; the starting program never makes one.
inline constexpr std::size_t MIN_SIZE = TEXT_OFFSET + UNEXPECTED_TEXT_LEN + 1;

static_assert(ADDRESS_KEY.size() == ADDRESS_KEY_FOLDED.size() &&
                  ADDRESS_KEY[0] - 'A' + 'a' == ADDRESS_KEY_FOLDED[0] &&
                  ADDRESS_KEY.substr(1) == ADDRESS_KEY_FOLDED.substr(1),
              "the folded key is the written key with its capital in lower case");

}  // namespace kvproto

#pragma once
// The EAN number set A (L) as the standard prints it, one module a character;
// the sets B and C follow from it.
namespace eansets {
inline const char* const kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
}  // namespace eansets

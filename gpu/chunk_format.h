#pragma once
// The chunk file format shared by the program and the scrambling tool: a shader text plus one final byte,
// every byte XORed with the key byte at its offset modulo the key length.
#include "gpu/quality.h"

constexpr int ChunkKeyLength = 49;
// The 49th byte is the line feed; the terminating zero is not part of the key.
constexpr char ChunkKey[ChunkKeyLength + 1] = "Crysenrffw ysmezs hmtql: %m yzee fgymrwl: %s ok.\n";
constexpr int ChunkFileCount = 2 * ProgramCount;

// Scrambles (or descrambles: the same operation) the first count bytes of a file, in place.
inline void scramble_chunk_bytes(unsigned char* bytes, long count) {
    for (long i = 0; i < count; i++) bytes[i] ^= static_cast<unsigned char>(ChunkKey[i % ChunkKeyLength]);
}

// What the resource tests of both systems share: files as bytes, patterned
// contents with a short digest, and the resource probe run as a program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_program.h"

namespace resourcetest {

using BytesT = std::vector<uint8_t>;

inline BytesT read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const BytesT& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline BytesT pattern(size_t size, uint8_t seed)
{
    BytesT out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(seed + i * 13);
    return out;
}

inline std::string fnv1a_hex(const BytesT& b)
{
    uint32_t h = 2166136261u;
    for (uint8_t c : b)
        h = (h ^ c) * 16777619u;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

struct RunC {
    std::string m_sOutput; // standard output and error, line ends as "\n"
    int m_i32Exit = -1;
};

inline RunC run(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    zxtest::ProgramOptionsC options;
    options.m_bJoinError = true;
    const zxtest::ProgramResultC r = zxtest::run_program(argv, options, 60.0);
    RunC result;
    result.m_i32Exit = r.m_iStatus;
    result.m_sOutput = zxtest::plain_lines(r.m_sOutput);
    return result;
}

} // namespace resourcetest

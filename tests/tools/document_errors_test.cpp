// Documents that do not load are named in a person's words after the
// engine's own messages: empty, not a document (and what it looks like),
// cut short at byte N of M, or in need of classes no plug-in provides, with
// the plug-in folders searched. First the sentences themselves, from bytes
// made here; then every command that reads a document saying them, with
// exit status 3.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "toolkit/json/raw_chunks.h"
#include "toolkit/session/content_kind.h"
#include "toolkit/session/document_diagnosis.h"
#include "tools_test_support.h"

using namespace zxtools;
using zx::tools::describe_load_failure;
using zx::tools::diagnose_document_bytes;
using zx::tools::MissingClassC;
using zx::tools::PluginFolderC;

namespace {

// Checks the sentences a person reads when a document does not load, at two levels. The first
// tests build byte strings with the small helpers here and compare whole sentences from the
// diagnosis functions. The later ones write files into a scratch folder, run the tool on them and
// expect such a sentence at the end of its error output. Expected byte offsets follow from the
// helpers' layout, a 14-byte signature and then chunks with 12-byte headers, so a change to a
// helper changes those numbers.
BytesT bytes_of(const std::string& text) { return BytesT(text.begin(), text.end()); }

// The text is 14 bytes with no closing NUL, so the first chunk starts at byte 14 and its header
// ends at 14 + 12 = 26, the "at least 26" of the rows below.
BytesT signature() { return bytes_of("TIRNA|ZORBANEX"); }

// A chunk header whose size field says `size`, then `payload` bytes of 0.
void put_header(BytesT& out, uint32_t id, uint32_t size, size_t payload)
{
    zx::tools::put_u32(out, id);
    zx::tools::put_u32(out, 0x00010001);
    // The size counts the 12 header bytes too, so a sound chunk with 2 payload bytes passes 14. It
    // is written as given and not compared with `payload`, which lets a row claim a size of 8.
    zx::tools::put_u32(out, size);
    out.insert(out.end(), payload, 0);
}

BytesT with(BytesT bytes, const std::function<void(BytesT&)>& add)
{
    add(bytes);
    return bytes;
}

// The kind picks the word before the name, "effect" or "importable". The last test spells out the
// numbers of "Zug Flash" again as text, so both places have to agree.
const MissingClassC FLASH{ClassIdentC(0x5a554701, 0x464c5348), "Zug Flash", zx::ClassKindE::EFFECT};
const MissingClassC GRID{ClassIdentC(0x5a554701, 0x47524944), "Zug Grid Map", zx::ClassKindE::IMPORTABLE};

} // namespace

// ---- what the bytes alone show ----

TEST(DocumentDiagnosis, TheBytesSayWhatIsWrong)
{
    // The first chunk runs from byte 14 to 28 (12 + 2), the second from 28 to 48 (12 + 8). Cutting
    // 3 bytes leaves 45 of 48, inside the second chunk; keeping 27 stops one byte short of the
    // first chunk's end.
    const BytesT whole = with(signature(), [](BytesT& b) {
        put_header(b, 0x3000, 14, 2);
        put_header(b, 0x2000, 20, 8);
    });
    struct RowC {
        const char* m_pWhat;
        BytesT m_rBytes;
        std::string m_sSentence;
    };
    // Neighbouring rows hold close cases apart. A mere prefix of the signature counts as cut
    // short, while a wrong byte after "TIRNA|" means no document. An opening bracket is not enough
    // for JSON: "[1, 2]" is, "[section]" is not. The long text is quoted up to 40 characters, not
    // bytes, since ü and ß take two bytes each. "\x7F" is closed before "ELF" because the E would
    // be read as another hex digit.
    const RowC rows[] = {
        {"empty", {}, "\"d\" is empty (0 bytes): there is no document in it"},
        {"inside the signature", bytes_of("TIRNA|ZORB"),
         "\"d\" is cut short at byte 10 of at least 26: it ends inside the document's signature"},
        {"a near miss", bytes_of("TIRNA|SOMETHING ELSE"),
         "\"d\" is not a Zorbanex document: it begins \"TIRNA|SOMETHIN\" where a document begins \"TIRNA|ZORBANEX\""},
        {"JSON", bytes_of("\xEF\xBB\xBF\n  {\"scene\": {}}"),
         "\"d\" is not a Zorbanex document: it looks like JSON text; `zorbanex build JSON -o DOC` makes a document "
         "of a JSON description"},
        {"a JSON array", bytes_of("[1, 2]"), "\"d\" is not a Zorbanex document: it looks like JSON text; "
                                             "`zorbanex build JSON -o DOC` makes a document of a JSON description"},
        {"text in brackets", bytes_of("[section]\nkey = 1\n"),
         "\"d\" is not a Zorbanex document: it looks like text, beginning \"[section]\""},
        {"text", bytes_of("Grüße aus der Werkstatt, und noch viel mehr Text dahinter\nzweite Zeile"),
         "\"d\" is not a Zorbanex document: it looks like text, beginning \"Grüße aus der Werkstatt, und noch viel "
         "m...\""},
        {"a JPEG", small_jpeg(), "\"d\" is not a Zorbanex document: it looks like a JPEG picture"},
        {"a PNG", bytes_of("\x89PNG\r\n\x1A\n"), "\"d\" is not a Zorbanex document: it looks like a PNG picture"},
        {"MP3 with a tag", bytes_of("ID3\x04"), "\"d\" is not a Zorbanex document: it looks like MP3 audio"},
        {"MP3 frames", {0xFF, 0xFB, 0x90, 0x64, 0x00}, "\"d\" is not a Zorbanex document: it looks like MP3 audio"},
        {"a program", bytes_of("\x7F" "ELF\x02\x01\x01"), "\"d\" is not a Zorbanex document: it looks like a program or library"},
        {"unknown bytes", {0x00, 0x01, 0x02, 0x03, 0x04},
         "\"d\" is not a Zorbanex document: it does not begin with the document signature \"TIRNA|ZORBANEX\""},
        {"inside a header", with(signature(), [](BytesT& b) { b.insert(b.end(), 5, 0); }),
         "\"d\" is cut short at byte 19 of at least 26: it ends inside the header of the chunk at byte 14"},
        {"inside the last chunk", BytesT(whole.begin(), whole.end() - 3),
         "\"d\" is cut short at byte 45 of at least 48: the chunk 0x00002000 that starts at byte 28 runs past the end "
         "of the file"},
        {"inside the first chunk", BytesT(whole.begin(), whole.begin() + 27),
         "\"d\" is cut short at byte 27 of at least 28: the chunk 0x00003000 that starts at byte 14 runs past the end "
         "of the file"},
        {"a size below the header", with(signature(), [](BytesT& b) { put_header(b, 0x3000, 8, 4); }),
         "\"d\" is damaged: the chunk 0x00003000 at byte 14 gives its size as 8 bytes, less than its own 12-byte "
         "header"},
        {"whole", whole, ""},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_pWhat);
        EXPECT_EQ(diagnose_document_bytes("d", row.m_rBytes), row.m_sSentence);
    }
}

TEST(DocumentDiagnosis, AFailedLoadNamesTheMissingClassesAndTheFoldersSearched)
{
    // Signature and one chunk of 12 + 8 make 34 bytes with nothing wrong in them, so the calls
    // that pass them whole get as far as the missing classes or the status.
    const BytesT whole = with(signature(), [](BytesT& b) { put_header(b, 0x2000, 20, 8); });
    const std::vector<PluginFolderC> folders = {{"/home/me/plugins", "--plugins"},
                                                {"/usr/lib/zorbanex/plugins", "installed"}};
    // The number of classes decides between "a class" and "classes", and they are named in the
    // order given. The status appears just in the last call, where neither the bytes nor the class
    // list explain the failure.
    EXPECT_EQ(describe_load_failure("d", whole, 5, {FLASH}, {}),
              "\"d\" needs a class that no plug-in provides: effect \"Zug Flash\" (0x5a554701, 0x464c5348); no "
              "plug-in folder was searched");
    EXPECT_EQ(describe_load_failure("d", whole, 5, {GRID, FLASH}, folders),
              "\"d\" needs classes that no plug-in provides: importable \"Zug Grid Map\" (0x5a554701, 0x47524944), "
              "effect \"Zug Flash\" (0x5a554701, 0x464c5348); plug-in folders searched: /home/me/plugins (--plugins), "
              "/usr/lib/zorbanex/plugins (installed)");
    // What the bytes show comes first: a cut file's missing classes are
    // only those the cut left.
    EXPECT_EQ(describe_load_failure("d", BytesT(whole.begin(), whole.end() - 1), 5, {FLASH}, folders),
              "\"d\" is cut short at byte 33 of at least 34: the chunk 0x00002000 that starts at byte 14 runs past "
              "the end of the file");
    // Anything else is the engine's to say; its messages come before.
    EXPECT_EQ(describe_load_failure("d", whole, 6, {}, folders), "the engine refused \"d\" (status 6)");
}

TEST(DocumentDiagnosis, ContentKindsHaveNamesForSentences)
{
    using zx::tools::ContentKindE;
    EXPECT_EQ(zx::tools::content_kind(nullptr, 0), ContentKindE::EMPTY);
    // The signature alone is enough for DOCUMENT; whether chunks follow and fit is a matter for
    // the diagnosis.
    const BytesT document = with(signature(), [](BytesT&) {});
    EXPECT_EQ(zx::tools::content_kind(document.data(), document.size()), ContentKindE::DOCUMENT);
    EXPECT_EQ(zx::tools::content_kind_name(ContentKindE::DOCUMENT), "a Zorbanex document");
    // The length is passed because the literal holds NUL bytes: a plain conversion to std::string
    // would stop at the first and keep 5 of the 16 bytes.
    const BytesT wav = bytes_of(std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    EXPECT_EQ(zx::tools::content_kind(wav.data(), wav.size()), ContentKindE::WAV);
    // The literal is split so that the f of "ftypisom" does not become part of the hex escape
    // before it.
    const BytesT mp4 = bytes_of(std::string("\0\0\0\x18" "ftypisom", 12));
    EXPECT_EQ(zx::tools::content_kind(mp4.data(), mp4.size()), ContentKindE::VIDEO);
    // A control character makes binary data of what began as text.
    const BytesT binary = bytes_of(std::string("abc\0def", 7));
    EXPECT_EQ(zx::tools::content_kind(binary.data(), binary.size()), ContentKindE::UNKNOWN);
}

// ---- every command that reads a document ----

TEST(DocumentErrors, EveryCommandSaysWhatIsWrongAndExitsThree)
{
    write_text(scratch() / "whole.json", R"({"scene": {"layers": [{"span": {"on": [[0, 10]]}}]}})");
    ASSERT_EQ(run_tool({"build", "whole.json", "-o", "whole.dmo"}).m_iExitCode, 0);
    const BytesT whole = read_file(scratch() / "whole.dmo");
    write_file(scratch() / "cut.dmo", BytesT(whole.begin(), whole.end() - 5));
    write_text(scratch() / "empty.dmo", "");
    write_text(scratch() / "note.dmo", "just a note\n");
    write_file(scratch() / "described.dmo", read_file(scratch() / "whole.json"));
    write_file(scratch() / "picture.dmo", small_jpeg());

    struct RowC {
        const char* m_pFile;
        std::string m_sSentence;
        bool m_bPlay; // `play` says it before it needs a display
    };
    const RowC rows[] = {
        {"empty.dmo", "\"empty.dmo\" is empty (0 bytes): there is no document in it", true},
        {"note.dmo", "\"note.dmo\" is not a Zorbanex document: it looks like text, beginning \"just a note\"", true},
        {"described.dmo", "\"described.dmo\" is not a Zorbanex document: it looks like JSON text; `zorbanex build "
                          "JSON -o DOC` makes a document of a JSON description",
         true},
        {"picture.dmo", "\"picture.dmo\" is not a Zorbanex document: it looks like a JPEG picture", true},
        {"cut.dmo", diagnose_document_bytes("cut.dmo", read_file(scratch() / "cut.dmo")), false},
    };
    // The sentence for cut.dmo comes from the diagnosis function itself, so it is first checked
    // against the real sizes. The last chunk ends where the whole file does, hence "at least"
    // whole.size(). The index 4 has to follow that row if rows are added before it.
    ASSERT_NE(rows[4].m_sSentence.find("is cut short at byte " + std::to_string(whole.size() - 5) + " of at least " +
                                       std::to_string(whole.size()) + ": the chunk "),
              std::string::npos)
        << rows[4].m_sSentence;
    for (const RowC& row : rows) {
        // Each file goes through these three commands, and through `play` where the row allows it,
        // which leaves out cut.dmo. The renders share one output name, so a single check after the
        // loop covers them.
        std::vector<std::vector<std::string>> commands = {
            {"dump", row.m_pFile}, {"eval", row.m_pFile, "--at", "0"}, {"render", row.m_pFile, "--at", "0", "-o", "f.png"}};
        if (row.m_bPlay)
            commands.push_back({"play", row.m_pFile});
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(args[0] + " " + row.m_pFile);
            const RunC run = run_tool(args);
            EXPECT_EQ(run.m_iExitCode, 3);
            EXPECT_EQ(run.m_sOut, "");
            const std::string last = "zorbanex " + args[0] + ": " + row.m_sSentence + "\n";
            // Just the end of the text is compared, since engine messages may come first. A
            // shorter text has to stop the test here: the unsigned subtraction would wrap and
            // substr would throw.
            ASSERT_GE(run.m_sErr.size(), last.size()) << run.m_sErr;
            EXPECT_EQ(run.m_sErr.substr(run.m_sErr.size() - last.size()), last) << run.m_sErr;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(scratch() / "f.png"));
}

TEST(DocumentErrors, AMissingClassIsNamedWithThePlugInFoldersSearched)
{
    write_text(scratch() / "flash.json",
               R"({"scene": {"layers": [{"span": {"on": [[0, 100]]}, "effects": [{"class_name": "Zug Flash"}]}]}})");
    // This build alone is given the folder that holds the plug-in, so the document stores a class
    // that the runs below have no plug-in for.
    ASSERT_EQ(run_tool({"--plugins", zx::path_text(binary_dir()), "build", "flash.json", "-o", "flash.dmo"}).m_iExitCode, 0);
    // The folder exists but is empty: it is searched and named in the sentence, yet provides no
    // class.
    std::filesystem::create_directories(scratch() / "no plugins");
    const std::string needs = "\"flash.dmo\" needs a class that no plug-in provides: effect \"Zug Flash\" "
                              "(0x5a554701, 0x464c5348); ";
    struct RowC {
        std::vector<std::string> m_rArgs;
        std::string m_sLast;
    };
    const RowC rows[] = {
        {{"--plugins", "", "eval", "flash.dmo", "--at", "0"},
         "zorbanex eval: " + needs + "no plug-in folder was searched\n"},
        // The program's own option may follow the subcommand.
        {{"render", "flash.dmo", "--at", "0", "-o", "f.png", "--plugins", "no plugins"},
         "zorbanex render: " + needs + "plug-in folders searched: no plugins (--plugins)\n"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_rArgs[2]);
        const RunC run = run_tool(row.m_rArgs);
        EXPECT_EQ(run.m_iExitCode, 3);
        // The engine's own words first, unchanged.
        EXPECT_EQ(run.m_sErr.rfind("Load Error: Loading file failed.\n\nFollowing error occured:\n", 0), 0u)
            << run.m_sErr;
        ASSERT_GE(run.m_sErr.size(), row.m_sLast.size()) << run.m_sErr;
        EXPECT_EQ(run.m_sErr.substr(run.m_sErr.size() - row.m_sLast.size()), row.m_sLast) << run.m_sErr;
    }
}

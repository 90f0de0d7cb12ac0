// `zorbanex pack`: a new standalone player carrying other media, made by
// copying a player program and replacing its resources. No compiler is
// involved: a Linux player keeps its file as it is and only the resource
// archive at its end is written anew; a Windows player (told by its "MZ"
// header, whatever system packs it) gets a new resource section holding its
// own resources (dialogs, manifest, icon, ...) and the given ones. Three
// steps: plan (the base and the given files, refused as early as possible),
// check (pack_checks.h; --no-check leaves out the document and the music),
// write (through a hidden file renamed over the output, so that no file but
// the output is ever replaced and a failed pack leaves nothing behind).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "foundation/file_path.h"
#include "resources/dib_picture.h"
#include "resources/pe_resource_writer.h"
#include "resources/ppm_picture.h"
#include "resources/resource_archive.h"
#include "resources/resources.h"
#include "shell/resource_export.h"
#include "toolkit/common/tool_error.h"
#include "toolkit/common/tool_platform.h"
#include "toolkit/render/partial_output.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"
#include "tools/commands/commands.h"
#include "tools/commands/pack_checks.h"

namespace zx::tools {

namespace {

struct PackOptionsC {
    std::string m_sDemo;
    std::string m_sMusic;
    std::string m_sOutput;
    std::string m_sTitle;
    std::string m_sBase;
    std::string m_sSoundLibrary;
    std::string m_sEffectLibrary;
    std::string m_sPicture;
    bool m_bNoCheck = false;
};

std::vector<uint8_t> read_or_throw(const std::string& path, const char* what)
{
    std::vector<uint8_t> bytes;
    errno = 0;
    if (!read_whole_file(path, bytes))
        throw ToolErrorC(std::string("cannot read the ") + what + " \"" + path + "\"" +
                         (errno ? std::string(": ") + std::strerror(errno) : std::string()));
    return bytes;
}

// The document to embed: a .json is built here, so the player gets the
// document it reads.
std::vector<uint8_t> read_document(const std::string& path, const std::vector<PluginFolderC>& pluginFolders)
{
    const DocumentSourceC source(path);
    if (!source.is_json())
        return read_or_throw(path, "document");
    ToolSessionC session(pluginFolders);
    return source.read(session.registry());
}

#ifdef _WIN32
constexpr const char* PLAYER_PROGRAM = "zorbanex-player.exe";
constexpr bool HOST_IS_PE = true;
#else
constexpr const char* PLAYER_PROGRAM = "zorbanex-player";
constexpr bool HOST_IS_PE = false;
#endif

// The player program next to this tool (an install), or in the folder above
// it (the build tree keeps the tools one level down).
std::string default_base()
{
    const std::string beside = program_folder() + "/" + PLAYER_PROGRAM;
    const std::string above = program_folder() + "/../" + PLAYER_PROGRAM;
    std::error_code ec;
    return !std::filesystem::exists(file_path(beside), ec) && std::filesystem::exists(file_path(above), ec) ? above
                                                                                                         : beside;
}

// A resource the new player gets from the command line instead of the base.
struct ReplacementC {
    const char* m_pType;
    const char* m_pName;
    std::vector<uint8_t> m_rBytes;
};

// What pack will write, worked out and refused before any check runs: the
// base program, the resources that replace its own, and, for a Windows
// player, the whole new image (a base that cannot take the resources is
// refused before the checks spend their time).
struct PackPlanC {
    std::string m_sBasePath;
    ResourceFileC m_rBase;
    bool m_bPe = false;
    // The document first, the music second, then what else was given.
    std::vector<ReplacementC> m_rReplacements;
    std::vector<uint8_t> m_rImage;
    size_t m_uiResourceCount = 0;
};

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The bytes of a resource as the new player will carry them.
std::optional<std::vector<uint8_t>> carried(const PackPlanC& plan, const char* type, const char* name)
{
    for (const ReplacementC& r : plan.m_rReplacements)
        if (same_name(r.m_pType, type) && same_name(r.m_pName, name))
            return r.m_rBytes;
    if (const std::optional<ResourceDataC> d = plan.m_rBase.find(type, name))
        return std::vector<uint8_t>(d->m_pData, d->m_pData + d->m_uiSize);
    return std::nullopt;
}

// The base program, opened; ToolErrorC when its resources cannot be read.
void open_base(PackPlanC& plan)
{
    const std::string& basePath = plan.m_sBasePath;
    if (!plan.m_rBase.open(basePath))
        throw ToolErrorC("cannot open the player program \"" + basePath + "\": " + plan.m_rBase.error());
    const ResourceArchiveC& archive = plan.m_rBase.archive();
    if (archive.status() != ArchiveStatusE::OK && archive.status() != ArchiveStatusE::NO_ARCHIVE)
        throw ToolErrorC("the player program \"" + basePath + "\" carries a damaged resource archive: " +
                         archive.error());
    plan.m_bPe = plan.m_rBase.is_pe();
    if (plan.m_bPe) {
        const PeResourceTreeC& tree = plan.m_rBase.pe_resources();
        if (tree.status() == PeResourceStatusE::IMAGE_REFUSED)
            throw ToolErrorC("the player program \"" + basePath +
                             "\" starts like a Windows program but is no usable one: " + tree.error());
        if (tree.status() != PeResourceStatusE::OK && tree.status() != PeResourceStatusE::NO_RESOURCES)
            throw ToolErrorC("the player program \"" + basePath + "\" carries damaged resources: " + tree.error());
    }
}

// The given files as resources of the player's system: a Windows player
// shows the picture as a bitmap, and a library of the other system would
// only make a player that cannot start, whichever system packs it.
void read_replacements(const PackOptionsC& o, const ToolContextC& context, PackPlanC& plan)
{
    std::vector<ReplacementC>& repl = plan.m_rReplacements;
    repl.push_back({RES_TYPE_DOCUMENT, RES_DOCUMENT, read_document(o.m_sDemo, context.plugin_folders())});
    repl.push_back({RES_TYPE_MUSIC, RES_MUSIC, read_or_throw(o.m_sMusic, "music")});
    if (!o.m_sTitle.empty())
        repl.push_back({RES_TYPE_TEXT, RES_TITLE, std::vector<uint8_t>(o.m_sTitle.begin(), o.m_sTitle.end())});
    if (!o.m_sSoundLibrary.empty())
        repl.push_back({RES_TYPE_LIBRARY, RES_SOUND_LIBRARY, read_or_throw(o.m_sSoundLibrary, "sound library")});
    if (!o.m_sEffectLibrary.empty())
        repl.push_back({RES_TYPE_LIBRARY, RES_EFFECT_LIBRARY, read_or_throw(o.m_sEffectLibrary, "effect library")});
    if (!o.m_sPicture.empty())
        repl.push_back({RES_TYPE_BITMAP, RES_DIALOG_PICTURE, read_or_throw(o.m_sPicture, "dialog picture")});
    const bool pe = plan.m_bPe;
    const char* system = pe ? "Windows" : "Linux";
    const std::string_view libraryMagic = pe ? std::string_view("MZ") : std::string_view("\x7f" "ELF");
    for (ReplacementC& r : repl) {
        if (pe && r.m_pType == RES_TYPE_BITMAP) {
            const DialogPictureC picture = picture_from_ppm(r.m_rBytes.data(), r.m_rBytes.size());
            if (!picture.usable())
                throw InputErrorC("the dialog picture \"" + o.m_sPicture +
                                  "\" is no binary PPM (P6, maxval 255) of at most 4096 x 4096");
            r.m_rBytes = dib_from_picture(picture);
        }
        const bool ofThePlayersSystem =
            r.m_rBytes.size() >= libraryMagic.size() &&
            std::equal(libraryMagic.begin(), libraryMagic.end(), r.m_rBytes.begin(),
                       [](char m, uint8_t b) { return uint8_t(m) == b; });
        if (r.m_pType == RES_TYPE_LIBRARY && !ofThePlayersSystem) {
            const bool sound = r.m_pName == RES_SOUND_LIBRARY;
            throw InputErrorC(std::string("the ") + (sound ? "sound" : "effect") + " library \"" +
                              (sound ? o.m_sSoundLibrary : o.m_sEffectLibrary) + "\" (" +
                              (sound ? "--fmod" : "--zug") + ") is no " + system + " library, and \"" +
                              plan.m_sBasePath + "\" is a " + system + " player");
        }
    }
}

PackPlanC plan_pack(const PackOptionsC& o, const ToolContextC& context)
{
    PackPlanC plan;
    plan.m_sBasePath = o.m_sBase.empty() ? default_base() : o.m_sBase;
    check_output_is_no_input(o.m_sOutput,
                             {{o.m_sDemo, "--demo"},
                              {o.m_sMusic, "--music"},
                              {plan.m_sBasePath, o.m_sBase.empty() ? "the player program (--base)" : "--base"},
                              {o.m_sSoundLibrary, "--fmod"},
                              {o.m_sEffectLibrary, "--zug"},
                              {o.m_sPicture, "--picture"}});
    open_base(plan);
    read_replacements(o, context, plan);
    for (const auto& [type, name, what] :
         {std::tuple{RES_TYPE_LIBRARY, RES_SOUND_LIBRARY, "sound library (--fmod)"},
          std::tuple{RES_TYPE_LIBRARY, RES_EFFECT_LIBRARY, "effect library (--zug)"}}) {
        if (!carried(plan, type, name))
            throw ToolErrorC(std::string("the player program carries no ") + what + "; give one");
    }
    if (plan.m_bPe) {
        PeResourceWriterC peWriter;
        for (const ReplacementC& r : plan.m_rReplacements)
            if (!peWriter.add(r.m_pType, r.m_pName, r.m_rBytes))
                throw ToolErrorC(peWriter.error());
        if (!peWriter.apply(std::vector<uint8_t>(plan.m_rBase.data(), plan.m_rBase.data() + plan.m_rBase.size()),
                            plan.m_rImage))
            throw ToolErrorC("cannot add resources to the player program \"" + plan.m_sBasePath +
                             "\": " + peWriter.error());
        PeResourceTreeC written;
        written.open(plan.m_rImage.data(), plan.m_rImage.size());
        plan.m_uiResourceCount = written.entries().size();
    }
    return plan;
}

// The music and the document, as the new player will load them (pack_checks.h).
void check_pack(const PackOptionsC& o, const ToolContextC& context, const PackPlanC& plan)
{
    if (o.m_bNoCheck)
        return;
    const std::vector<uint8_t>& document = plan.m_rReplacements[0].m_rBytes;
    check_pack_music(plan.m_rReplacements[1].m_rBytes, o.m_sMusic);
    if (plan.m_bPe != HOST_IS_PE) {
        check_pack_document_with_own_classes(document, o.m_sDemo, context.plugin_folders());
        return;
    }
    check_pack_document(document, o.m_sDemo, *carried(plan, RES_TYPE_LIBRARY, RES_EFFECT_LIBRARY),
                        o.m_sEffectLibrary.empty() ? "the one \"" + plan.m_sBasePath + "\" carries"
                                                   : "\"" + o.m_sEffectLibrary + "\" (--zug)",
                        context.plugin_folders());
}

// A Linux player: the base's bytes up to its archive, then the archive with
// the replaced resources.
void compose_linux_player(PackPlanC& plan)
{
    const ResourceArchiveC& archive = plan.m_rBase.archive();
    ResourceArchiveWriterC writer;
    for (const ResourceEntryC& e : archive.entries()) {
        bool replaced = false;
        for (const ReplacementC& r : plan.m_rReplacements)
            replaced = replaced || (same_name(e.m_sType, r.m_pType) && same_name(e.m_sName, r.m_pName));
        if (!replaced && !writer.add(e.m_sType, e.m_sName, e.m_rData.m_pData, e.m_rData.m_uiSize))
            throw ToolErrorC(writer.error());
    }
    for (const ReplacementC& r : plan.m_rReplacements)
        if (!writer.add(r.m_pType, r.m_pName, r.m_rBytes))
            throw ToolErrorC(writer.error());
    plan.m_rImage.assign(plan.m_rBase.data(), plan.m_rBase.data() + archive.archive_start());
    if (!writer.append_to(plan.m_rImage))
        throw ToolErrorC(writer.error());
    plan.m_uiResourceCount = writer.entry_count();
}

// The player under a hidden name beside the output, put in its place only
// when whole (toolkit/render/partial_output.h): no file but the output is
// ever replaced, and a failure leaves nothing behind.
void write_pack(const PackOptionsC& o, PackPlanC& plan)
{
    if (!plan.m_bPe)
        compose_linux_player(plan);
    PartialFileC file(o.m_sOutput, true);
    file.write(plan.m_rImage.data(), plan.m_rImage.size());
    std::error_code ec;
    std::filesystem::permissions(file_path(file.path()),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 ec);
    file.commit();
    std::fprintf(stderr, "zorbanex pack: wrote %s (%zu bytes, %zu resources)\n", o.m_sOutput.c_str(),
                 plan.m_rImage.size(), plan.m_uiResourceCount);
}

int pack(const PackOptionsC& o, const ToolContextC& context)
{
    PackPlanC plan = plan_pack(o, context);
    check_pack(o, context, plan);
    write_pack(o, plan);
    return 0;
}

} // namespace

void add_pack_command(CLI::App& app, ToolContextC& context)
{
    auto opts = std::make_shared<PackOptionsC>();
    CLI::App* sub = app.add_subcommand("pack", "Make a standalone player carrying another demo and music");
    sub->add_option("--demo", opts->m_sDemo, "Document to embed: .dmo, or .json built here (it must load)")
        ->type_name("FILE")
        ->required();
    sub->add_option("--music", opts->m_sMusic, "MP3 soundtrack to embed (it must decode)")
        ->type_name("FILE")
        ->required();
    sub->add_option("-o,--output", opts->m_sOutput, "Player program to write (none of the inputs)")
        ->type_name("FILE")
        ->required();
    sub->add_option("--title", opts->m_sTitle, "Production title shown in the player's dialogs")->type_name("TITLE");
    sub->add_option("--base", opts->m_sBase,
                    std::string("Player program to start from, for Linux or Windows (default: ") + PLAYER_PROGRAM +
                        " next to this tool or in the folder above)")
        ->type_name("FILE");
    sub->add_option("--fmod", opts->m_sSoundLibrary, "Sound library to embed instead of the base's")
        ->type_name("FILE");
    sub->add_option("--zug", opts->m_sEffectLibrary, "Effect library to embed instead of the base's")
        ->type_name("FILE");
    sub->add_option("--picture", opts->m_sPicture, "Dialog picture (binary PPM, 256 x 256) to embed")
        ->type_name("FILE");
    sub->add_flag("--no-check", opts->m_bNoCheck,
                  "Embed the document and the music without loading and decoding them first (for players that "
                  "must fail, as test fixtures)");
    sub->callback(
        [&context, opts]() { context.m_iExitCode = run_command("pack", [&]() { return pack(*opts, context); }); });
}

} // namespace zx::tools

// Seeds of the installer's fuzz targets: command lines of every option, alone and in the edge
// rows (a value option last, a value that is an option, a name in another case, a name with
// its value joined); the shipped version block with texts that fit, fill or overflow their
// rooms, in one to three languages and in another language and code page; and each string
// reader's usual exchange (more data, then the text) and its refusals.
//
//   installer_fuzz_seeds DATA_DIR OUT_DIR    writes OUT_DIR/{startup_options,version_rewrite,msi_strings}_fuzz/ (DATA_DIR unused)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/fuzz/installer_fuzz_input.h"
#include "installer/startup/tests/shipped_version.h"
#include "installer/startup/version_info.h"
#include "support/fuzz_seeds.h"

namespace {

support::fuzz::SeedFiles g_seeds;

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: installer_fuzz_seeds DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[2]);
    const std::filesystem::path lines = out / "startup_options_fuzz";
    const std::filesystem::path versions = out / "version_rewrite_fuzz";
    const std::filesystem::path strings = out / "msi_strings_fuzz";
    for (const auto& f : {lines, versions, strings}) std::filesystem::create_directories(f);

    using namespace std::string_literals;
    const std::string pack =
        "-pack\0-msi\0C:\\pkg\\other.msi\0-out\0C:\\out\\Setup.exe\0-prname\0Other Scanner\0"
        "-filedsc\0Other Scanner Setup\0-ver\0009.1.234.5678"s;
    for (const std::string& line :
         {""s, "\"C:\\Program Files\\Perivox.exe\"  -silentinstall"s, "Perivox.exe\t-silentremove -silentrepair"s, pack,
          "-silentinstall"s, "-silentremove"s, "-silentrepair"s, "-silentInstall"s, "-msi:C:\\pkg\\a.msi"s,
          "-pack\0-msi\0a.msi\0-out\0b.exe"s, "-msi\0-out\0name"s, "-ver\0-msi\0x"s, "-prname"s,
          "-silentinstall\0-silentremove\0-pack"s, "\"quoted name\" rest \"of\" it"s}) {
        g_seeds.Write(lines, Bytes(line));
    }

    struct Texts {
        std::string version, name, description;
    };
    const std::vector<Texts> texts = {
        {"9.1.234.5678", "Other Scanner", "Other Scanner Setup"},
        {"9.1", "N", "D"},
        {"1..2.3.4.5", "Name", "Description"},
        {"1.70000", "Name", "Description"},
        {"123456789012", std::string(189, 'n'), std::string(169, 'd')},
        {"1234567890123", "Name", "Description"},
        {"1.0", std::string(190, 'n'), "Description"},
        {"1.0", std::string(250, 'n'), "Description"},
    };
    std::vector<std::vector<std::uint8_t>> blocks;
    for (const auto& [language, codepage] : {std::pair<std::uint16_t, std::uint16_t>{0x0409, 1200}, {0x0407, 0x04b0}}) {
        blocks.push_back(perivox::BuildVersionBlock(perivox::test::ShippedVersion(language, codepage)));
    }
    // The product name moved to the end of the table, then before the description, each with
    // a value length that claims more than its node: past the block, over the description.
    const std::vector<std::pair<std::vector<int>, std::uint16_t>> orders = {{{0, 1, 3, 2}, 2000}, {{1, 3, 2, 0}, 400}};
    for (const auto& [order, claimed] : orders) {
        perivox::VersionResource r = perivox::test::ShippedVersion(0x0409, 1200);
        const std::vector<perivox::VersionText> shipped = r.texts;
        for (std::size_t k = 0; k < order.size(); ++k) r.texts[k] = shipped[order[k]];
        std::vector<std::uint8_t> block = perivox::BuildVersionBlock(r);
        const auto v =
            perivox::FindVersionValue(block.data(), block.size(), u"\\StringFileInfo\\040904b0\\ProductName");
        if (!v) {
            g_seeds.Fail();
            continue;
        }
        block[v->offset - 30] = static_cast<std::uint8_t>(claimed);
        block[v->offset - 29] = static_cast<std::uint8_t>(claimed >> 8);
        blocks.push_back(block);
    }
    for (std::uint8_t flags : {2, 3, 4, 6, 0}) {
        for (const Texts& t : texts) {
            for (const std::vector<std::uint8_t>& block : blocks) {
                perivox::fuzz::Writer w;
                w.Byte(flags);
                w.Text(t.version);
                w.Text(t.name);
                w.Text(t.description);
                w.Raw(block);
                g_seeds.Write(versions, w.Bytes());
            }
        }
    }

    for (std::uint8_t reader = 0; reader < 5; ++reader) {
        // More data with the length, then the text.
        perivox::fuzz::Writer w;
        w.Byte(reader);
        w.Byte(1);
        w.Byte(12);
        w.Byte(0);
        w.Text("");
        w.Byte(0);
        w.Byte(12);
        w.Byte(0);
        w.Text("Kestrova 1.0");
        g_seeds.Write(strings, w.Bytes());
        // An empty value at once; an unknown property; a text without its NUL; the size that
        // cannot grow.
        for (const std::vector<std::uint8_t>& answer : {std::vector<std::uint8_t>{0, 0, 0, 0, 0},
                                                        {2, 0x45, 0x06, 0, 0, 0, 0},
                                                        {1, 5, 0, 0, 0, 0, 5, 1, 5, 0, 'a', 'b', 'c', 'd', 'e'},
                                                        {1, 0xFA, 0, 0, 0},
                                                        {1, 0xF8, 0x00, 0x10, 0, 0, 0, 0, 0xF5, 2, 0, 0}}) {
            perivox::fuzz::Writer a;
            a.Byte(reader);
            a.Raw(answer);
            g_seeds.Write(strings, a.Bytes());
        }
    }

    if (!g_seeds.ok()) {
        std::fprintf(stderr, "installer_fuzz_seeds: a seed could not be written\n");
        return 1;
    }
    std::printf("installer_fuzz_seeds: %d seeds in %s\n", g_seeds.written(), out.string().c_str());
    return 0;
}

// libFuzzer entry: any bytes, decoded as UTF-8 as the import does, as a
// MusicXML document through the scan, the track list and the load (see
// fuzz_import_common.h for what is checked).

#include <cstddef>
#include <cstdint>

#include "core/meloku_musicxml_file.h"
#include "fuzz_import_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = MelokuMusicXmlFile::decodeUtf8(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!text) return 0;
    MelokuMidiLoader loader(fuzzimport::repository());
    fuzzimport::run(
        loader, [&] { return loader.musicXMLLoad(true, *text, 0, 0); },
        [&](int window) { return loader.musicXMLLoad(false, *text, 0, window); });
    return 0;
}

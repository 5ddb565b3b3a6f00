// libFuzzer entry: any bytes as a compressed MusicXML archive, unpacked in
// memory with a small cap, then decoded and imported like the MusicXML
// target. Besides memory faults it stops when an unpacked score exceeds the
// cap.

#include <cstddef>
#include <cstdint>

#include "core/meloku_musicxml_file.h"
#include "fuzz_import_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr qint64 cap = 1 << 20;
    fuzzimport::repository();  // quiets the console first
    const auto score = MelokuMusicXmlFile::scoreOfArchive(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), cap);
    if (!score) return 0;
    if (score->size() > cap) __builtin_trap();
    const auto text = MelokuMusicXmlFile::decodeUtf8(*score);
    if (!text) return 0;
    MelokuMidiLoader loader(fuzzimport::repository());
    fuzzimport::run(
        loader, [&] { return loader.musicXMLLoad(true, *text, 0, 0); },
        [&](int window) { return loader.musicXMLLoad(false, *text, 0, window); });
    return 0;
}

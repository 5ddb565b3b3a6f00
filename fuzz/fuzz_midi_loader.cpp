// libFuzzer entry: any bytes as a Standard MIDI File through the scan, the
// track list and the load (see fuzz_import_common.h for what is checked).

#include <cstddef>
#include <cstdint>

#include "fuzz_import_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MelokuMidiLoader loader(fuzzimport::repository());
    loader.midiData = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzzimport::run(
        loader, [&] { return loader.midiLoad(true, 0, 0); },
        [&](int window) { return loader.midiLoad(false, 0, window); });
    return 0;
}

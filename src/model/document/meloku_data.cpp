#include "model/document/meloku_data.h"

MelokuData::MelokuData() = default;
MelokuData::~MelokuData() = default;
MelokuData::MelokuData(MelokuData&&) noexcept = default;
MelokuData& MelokuData::operator=(MelokuData&&) noexcept = default;

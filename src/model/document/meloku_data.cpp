/*
 * Defines MelokuData's constructor and destructor out of line, both defaulted.
 */
#include "model/document/meloku_data.h"

MelokuData::MelokuData() = default;
MelokuData::~MelokuData() = default;

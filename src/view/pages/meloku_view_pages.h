#pragma once
// The full pages of the main window: the welcome page and new-document
// wizard, the song information screen and the settings screen.

// Fills the three page hooks of the main page.
void registerMelokuNewDocumentPages();

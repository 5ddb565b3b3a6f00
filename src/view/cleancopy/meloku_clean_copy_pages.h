#pragma once
// The clean-copy pages of the main window: the part chooser and the print
// preview, opened from the drawer's clean-copy command.

// Fills the part-chooser and print-preview hooks of the main page.
void registerMelokuCleanCopyPages();

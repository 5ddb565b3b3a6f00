#pragma once
// The keyboard's copy, cut, paste and delete reach the edit view model
// through the main page's hooks; this fills them.

// Binds the page's copy, cut, paste and delete commands to the edit view
// model of the page.
void registerMelokuEditShortcuts();

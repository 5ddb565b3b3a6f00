// Notation painters.

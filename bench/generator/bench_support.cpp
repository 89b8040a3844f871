// Shared bench helpers live in this folder.

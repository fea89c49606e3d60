// Replaced as the screens land.

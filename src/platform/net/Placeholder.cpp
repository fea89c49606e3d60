// Replaced as the client lands.

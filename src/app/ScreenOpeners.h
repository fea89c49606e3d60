#pragma once

// Sets the openers through which one area opens another's screens (see common/Navigation.h): the
// member page of the user centre and the forum reader. The app's start-up calls it, and so does every
// test that builds screens without the app; calling it again changes nothing.
void registerScreenOpeners();

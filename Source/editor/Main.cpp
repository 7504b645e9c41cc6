/*
 * Starts the program: the framework's macro makes MainApp the running application.
 */
#include "Main.h"

START_JUCE_APPLICATION (MainApp)

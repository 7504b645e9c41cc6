#ifdef VASK_VOCABULARY_H_INCLUDED
 /* The module's units are compiled through this file alone: add it to a build on its own,
    never include it after the module's header. */
 #error "Incorrect use of the module's unity file"
#endif

#include "vask_vocabulary.h"

// Every unit of the module is compiled through this file.
#include "vocabulary/Arrays.cpp"
#include "vocabulary/Controls.cpp"

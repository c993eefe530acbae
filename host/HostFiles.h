// Test controls of the host's file stand-in (HostFiles.cpp): a step of
// saving a file that fails as a full disk or a busy file makes it fail, and
// the two ways a replacement ends up with its attributes.
#pragma once

#include "HostWinApi.h"

enum class THostFileCall {
    CreateFile,
    WriteFile,
    FlushFileBuffers,
    MoveFileEx,
    ReplaceFile,
    DeleteFile
};

// The next call of `call` fails with `error` and leaves what Windows leaves
// for it (CreateFile: a CreateFileW that makes a file, CREATE_NEW or
// CREATE_ALWAYS; opening an existing one is not failed): a write puts half
// of its bytes in the file first, as a disk that
// fills up does, and ReplaceFileW leaves both files as its documentation
// says for that error (ERROR_UNABLE_TO_REMOVE_REPLACED,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2; any
// other error changes nothing). Faults are taken in the order given.
void HostFailFileCall(THostFileCall call, DWORD error);
// Forgets the faults not yet taken.
void HostClearFileFaults();

// What ReplaceFileW leaves on the replaced file's name: the replacement's
// content with the replaced file's attributes (Replaced: what the text of
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 speaks of, the documentation naming no
// attribute otherwise), or with the replacement's own, as Wine does
// (Replacement). The program must be right under either.
enum class THostReplacedAttributes { Replaced, Replacement };
void HostReplaceFileAttributes(THostReplacedAttributes kept);

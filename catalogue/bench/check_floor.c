/* SPDX-License-Identifier: MIT */
/* The floor under skarvello-cli check: a plain read of the same bytes of the same files. Each
 * FILE is opened, measured, and its first 0x101000 bytes (the header, the boot code and the
 * checked megabyte) read in one pread into one buffer, then it is closed; nothing is computed
 * and nothing printed. */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#define CHECKED_END 0x101000

int main(int argc, char** argv)
{
    static unsigned char Buffer[CHECKED_END];
    int Status = 0;
    for (int I = 1; I < argc; ++I) {
        const int Fd = open(argv[I], O_RDONLY | O_CLOEXEC | O_NOCTTY);
        struct stat St;
        if (Fd < 0 || fstat(Fd, &St) != 0) {
            Status = 1;
            continue;
        }
        const size_t Want = St.st_size < CHECKED_END ? (size_t)St.st_size : CHECKED_END;
        if (pread(Fd, Buffer, Want, 0) != (ssize_t)Want) Status = 1;
        close(Fd);
    }
    return Status;
}

/* SPDX-License-Identifier: MIT */
/* The floor under skarvello-cli list: the same system calls in a plain C loop. The directory is
 * read once with the default mask, the names kept in one buffer and sorted by their bytes, then
 * each file is opened relative to a second descriptor of the directory, measured, read twice and
 * closed, and its row written through stdio. Only plain ASCII names and game names are handled
 * right; the benchmark makes no others, and checks that both programs print the same rows. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static int Wanted(const char* Name)
{
    static const char* const Extensions[] = {".v64", ".jap", ".pal", ".usa", ".us"};
    const char* Dot = strrchr(Name, '.');
    if (!Dot) return 0;
    for (size_t K = 0; K < sizeof Extensions / sizeof Extensions[0]; ++K)
        if (strcasecmp(Dot, Extensions[K]) == 0) return 1;
    return 0;
}

static char* Bytes;

static int ByBytes(const void* A, const void* B)
{
    return strcmp(Bytes + *(const size_t*)A, Bytes + *(const size_t*)B);
}

static const char* OrderName(const unsigned char* S, ssize_t N)
{
    if (N < 4) return "-";
    if (S[0] == 0x37 && S[1] == 0x80 && S[2] == 0x40 && S[3] == 0x12) return "v64";
    if (S[0] == 0x80 && S[1] == 0x37 && S[2] == 0x12 && S[3] == 0x40) return "z64";
    if (S[0] == 0x40 && S[1] == 0x12 && S[2] == 0x37 && S[3] == 0x80) return "n64";
    return "-";
}

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    int Fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* Dir = Fd < 0 ? NULL : fdopendir(Fd);
    if (!Dir) return 1;
    size_t* Names = NULL;
    size_t Count = 0, Capacity = 0, Used = 0, Room = 0;
    struct dirent* Entry;
    while ((Entry = readdir(Dir))) {
        if (Entry->d_name[0] == '.' || !Wanted(Entry->d_name)) continue;
        if (Entry->d_type != DT_REG) {
            struct stat St;
            if (Entry->d_type != DT_LNK && Entry->d_type != DT_UNKNOWN) continue;
            if (fstatat(dirfd(Dir), Entry->d_name, &St, 0) != 0 || !S_ISREG(St.st_mode)) continue;
        }
        const size_t Length = strlen(Entry->d_name) + 1;
        if (Count == Capacity) {
            Capacity = Capacity ? 2 * Capacity : 256;
            Names = realloc(Names, Capacity * sizeof *Names);
            if (!Names) return 1;
        }
        if (Used + Length > Room) {
            while (Used + Length > Room) Room = Room ? 2 * Room : 4096;
            Bytes = realloc(Bytes, Room);
            if (!Bytes) return 1;
        }
        memcpy(Bytes + Used, Entry->d_name, Length);
        Names[Count++] = Used;
        Used += Length;
    }
    closedir(Dir);
    if (Count > 0) qsort(Names, Count, sizeof *Names, ByBytes);

    const int DirFd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd < 0) return 1;
    int Failed = 0;
    for (size_t I = 0; I < Count; ++I) {
        const char* Name = Bytes + Names[I];
        const int File = openat(DirFd, Name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat St;
        if (File < 0 || fstat(File, &St) != 0) {
            Failed = 1;
            if (File >= 0) close(File);
            continue;
        }
        unsigned char Signature[4], Stored[20];
        const ssize_t SignatureLength = pread(File, Signature, sizeof Signature, 0);
        const ssize_t StoredLength = pread(File, Stored, sizeof Stored, 32);
        close(File);
        const char* Order = OrderName(Signature, SignatureLength);
        char Game[21] = "ILLEGAL NAME";
        if (strcmp(Order, "v64") == 0) {
            for (int K = 0; K < 20; ++K) {
                const int From = K ^ 1;
                const char C = From < StoredLength ? (char)Stored[From] : ' ';
                Game[K] = C >= 'a' && C <= 'z' ? (char)(C - 0x20) : C;
            }
            Game[20] = 0;
        }
        printf("%s\t%s\t%lld MBit\t%s\n", Name, Game, (long long)(St.st_size / 131072), Order);
    }
    close(DirFd);
    free(Names);
    free(Bytes);
    return fflush(stdout) != 0 || Failed;
}

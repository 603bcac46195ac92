#ifndef PAPERS_TEACHER_H_
#define PAPERS_TEACHER_H_

#include <string>

// Whether varneth-papers can look for a teacher's papers at all, checked
// before any paper is read so that a user who named the wrong teacher or runs
// in the wrong directory is told so, not that there are no papers: the
// teacher has an account in the accounts setting (where a setting is found;
// without one, or with one that cannot be read, any name may be looked up),
// and the working directory holds "exams". Reads the setting; changes
// nothing.

// The exit status of a teacher whose papers cannot be looked for.
inline constexpr int kExitNoSuchTeacher = 1;

// True when the papers of `username` can be looked for; otherwise false with
// the message (Chinese, ending in a line feed) in *message.
// REQUIRES: AccountsFile::IsValidUsername(username).
bool CheckTeacherKnown(const std::string& username, std::string* message);

// The first half of CheckTeacherKnown, for tools that do not read "exams":
// true unless a setting is found that has no account `username`.
// REQUIRES: AccountsFile::IsValidUsername(username).
bool CheckAccountKnown(const std::string& username, std::string* message);

#endif  // PAPERS_TEACHER_H_

#ifndef WEB_TEACHER_H_
#define WEB_TEACHER_H_

#include <string>

// The logged-in teacher a request comes from, as the server found them:
// their live session and their account as the setting holds it now.
struct Teacher {
  std::string username;
  std::string level_code;  // "primary", "junior" or "senior"
  std::string session_id;
  std::string csrf_token;  // the token every form of theirs carries
};

#endif  // WEB_TEACHER_H_

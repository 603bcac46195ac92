// Tests of the multipart/form-data reader: bodies as browsers send them,
// and bodies that are malformed, too large or have too many parts.
#include "web/multipart_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MultipartForm, BoundaryComesFromTheContentType) {
  struct Case {
    std::string content_type;
    bool valid;
    std::string boundary;
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=----abc123", true, "----abc123"},
      {"Multipart/Form-Data;boundary=\"a b;c\"", true, "a b;c"},
      {"multipart/form-data; charset=utf-8; BOUNDARY=x", true, "x"},
      {"multipart/form-data", false, ""},
      {"multipart/form-data; boundary=", false, ""},
      {"multipart/form-data; boundary=\"\"", false, ""},
      {"multipart/form-data; boundary=\"open", false, ""},
      {"multipart/form-data; boundary=" + std::string(71, 'b'), false, ""},
      {"multipart/form-data; boundary=a; boundary=b", false, ""},
      {"multipart/mixed; boundary=x", false, ""},
      {"application/x-www-form-urlencoded", false, ""},
  };
  for (const Case& c : cases) {
    std::string boundary = "left over";
    std::string error;
    EXPECT_EQ(MultipartForm::Boundary(c.content_type, &boundary, &error),
              c.valid)
        << c.content_type;
    EXPECT_EQ(boundary, c.boundary) << c.content_type;
    EXPECT_EQ(error.empty(), c.valid) << c.content_type;
  }
}

struct Expected {
  std::string name;
  bool has_filename;
  std::string filename;
  std::string content;
};

TEST(MultipartForm, ReadsEachPartsNameFilenameAndBytes) {
  struct Case {
    std::string label;
    std::string body;
    std::vector<Expected> parts;
  };
  const std::string zip("PK\x03\x04\x00\r\n-\r\n--b", 13);
  const Case cases[] = {
      {"fields and a file, as a browser sends them",
       "--XyZ\r\n"
       "Content-Disposition: form-data; name=\"csrf\"\r\n\r\n"
       "tok\r\n"
       "--XyZ\r\n"
       "content-disposition: FORM-DATA; name=\"roster_file\"; "
       "filename=\"名单.xlsx\"\r\n"
       "Content-Type: application/octet-stream\r\n\r\n" +
           zip +
           "\r\n"
           "--XyZ--\r\n",
       {{"csrf", false, "", "tok"}, {"roster_file", true, "名单.xlsx", zip}}},
      {"a file input with no file chosen, and an empty field",
       "--XyZ\r\n"
       "Content-Disposition: form-data; name=roster_file; filename=\"\"\r\n"
       "\r\n"
       "\r\n"
       "--XyZ\r\n"
       "Content-Disposition: form-data; name=\"roster\"\r\n\r\n"
       "\r\n"
       "--XyZ--",
       {{"roster_file", true, "", ""}, {"roster", false, "", ""}}},
      {"line ends inside a value are kept; padding after a boundary",
       "--XyZ  \r\n"
       "Content-Disposition: form-data; name=\"roster\"\r\n\r\n"
       "学号,姓名\r\n1,甲\r\n\r\n"
       "--XyZ--\r\nepilogue",
       {{"roster", false, "", "学号,姓名\r\n1,甲\r\n"}}},
      {"a body with no parts", "--XyZ--\r\n", {}},
  };
  for (const Case& c : cases) {
    std::vector<MultipartForm::Part> parts;
    std::string error;
    ASSERT_TRUE(MultipartForm::Parse(c.body, "XyZ", 8, 1024, &parts, &error))
        << c.label << ": " << error;
    ASSERT_EQ(parts.size(), c.parts.size()) << c.label;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].name, c.parts[i].name) << c.label;
      EXPECT_EQ(parts[i].has_filename, c.parts[i].has_filename) << c.label;
      EXPECT_EQ(parts[i].filename, c.parts[i].filename) << c.label;
      EXPECT_EQ(parts[i].content, c.parts[i].content) << c.label;
      // The content is a view into the body, not a copy.
      EXPECT_GE(parts[i].content.data(), c.body.data()) << c.label;
      EXPECT_LE(parts[i].content.data() + parts[i].content.size(),
                c.body.data() + c.body.size())
          << c.label;
    }
  }
}

TEST(MultipartForm, RefusesMalformedAndOversizedBodiesWhole) {
  const std::string good_part =
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n";
  auto many = [](int n) {
    std::string body;
    for (int i = 0; i < n; ++i) {
      body += "--XyZ\r\nContent-Disposition: form-data; name=\"f" +
              std::to_string(i) + "\"\r\n\r\nv\r\n";
    }
    return body + "--XyZ--\r\n";
  };
  struct Case {
    std::string label;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"no final boundary", good_part, "上传的表单格式不对"},
      {"a part never closed",
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx",
       "上传的表单格式不对"},
      {"a boundary that only starts the same", good_part + "--XyZW--\r\n",
       "上传的表单格式不对"},
      {"bare line feeds instead of CRLF",
       "--XyZ\nContent-Disposition: form-data; name=\"a\"\n\nx\n--XyZ--\n",
       "上传的表单格式不对"},
      {"headers with a bare line feed",
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\nX: y\r\n\r\n"
       "x\r\n--XyZ--",
       "上传的表单格式不对"},
      {"another boundary", "--Other\r\n\r\nx\r\n--Other--",
       "上传的表单格式不对"},
      {"a preamble", "junk\r\n" + good_part + "--XyZ--", "上传的表单格式不对"},
      {"no Content-Disposition",
       "--XyZ\r\nContent-Type: text/plain\r\n\r\nx\r\n--XyZ--",
       "上传的表单有一项没有名称"},
      {"no headers at all", "--XyZ\r\n\r\nx\r\n--XyZ--",
       "上传的表单有一项没有名称"},
      {"no name",
       "--XyZ\r\nContent-Disposition: form-data; filename=\"a.csv\"\r\n\r\n"
       "x\r\n--XyZ--",
       "上传的表单有一项没有名称"},
      {"an empty name",
       "--XyZ\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nx\r\n"
       "--XyZ--",
       "上传的表单有一项没有名称"},
      {"not form-data",
       "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n"
       "--XyZ--",
       "上传的表单有一项没有名称"},
      {"an unclosed quote",
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\nx\r\n"
       "--XyZ--",
       "上传的表单有一项没有名称"},
      {"a name given twice in one part",
       "--XyZ\r\nContent-Disposition: form-data; name=a; name=b\r\n\r\nx\r\n"
       "--XyZ--",
       "上传的表单有一项没有名称"},
      {"a field given twice", good_part + good_part + "--XyZ--",
       "上传的表单有重复的字段"},
      {"too many parts", many(9), "上传的表单字段过多"},
      {"a part too large",
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n" +
           std::string(1025, 'x') + "\r\n--XyZ--",
       "上传的内容过大"},
      {"headers too long",
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\nX: " +
           std::string(MultipartForm::kMaxHeaderBytes, 'h') +
           "\r\n\r\nx\r\n--XyZ--",
       "上传的表单格式不对"},
      {"an empty body", "", "上传的表单格式不对"},
  };
  for (const Case& c : cases) {
    std::vector<MultipartForm::Part> parts(1);
    std::string error;
    EXPECT_FALSE(MultipartForm::Parse(c.body, "XyZ", 8, 1024, &parts, &error))
        << c.label;
    EXPECT_TRUE(parts.empty()) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
  // The bounds are the caller's: exactly eight parts and a part of exactly
  // 1024 bytes are taken.
  std::vector<MultipartForm::Part> parts;
  std::string error;
  EXPECT_TRUE(MultipartForm::Parse(many(8), "XyZ", 8, 1024, &parts, &error))
      << error;
  EXPECT_EQ(parts.size(), 8u);
  EXPECT_TRUE(MultipartForm::Parse(
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n" +
          std::string(1024, 'x') + "\r\n--XyZ--",
      "XyZ", 8, 1024, &parts, &error))
      << error;
}

}  // namespace

#include "os/env_wrapper.h"

bool EnvWrapper::OpenForReading(const std::string& path, int* fd,
                                Error* error) {
  return target_->OpenForReading(path, fd, error);
}

bool EnvWrapper::OpenDirectory(const std::string& path, int* dir_fd,
                               Error* error) {
  return target_->OpenDirectory(path, dir_fd, error);
}

bool EnvWrapper::OpenAtForReading(int dir_fd, const char* name,
                                  bool follow_links, int* fd, Error* error) {
  return target_->OpenAtForReading(dir_fd, name, follow_links, fd, error);
}

bool EnvWrapper::StatFd(int fd, FileInfo* info, Error* error) {
  return target_->StatFd(fd, info, error);
}

bool EnvWrapper::StatAt(int dir_fd, const std::string& name, bool follow_links,
                        FileInfo* info, Error* error) {
  return target_->StatAt(dir_fd, name, follow_links, info, error);
}

bool EnvWrapper::OpenForWriting(const std::string& path, int* fd,
                                Error* error) {
  return target_->OpenForWriting(path, fd, error);
}

bool EnvWrapper::RealPath(const std::string& path, std::string* resolved,
                          Error* error) {
  return target_->RealPath(path, resolved, error);
}

bool EnvWrapper::Read(int fd, char* buffer, std::size_t size, std::size_t* got,
                      Error* error) {
  return target_->Read(fd, buffer, size, got, error);
}

bool EnvWrapper::ListDirectory(const std::string& path,
                               std::vector<DirectoryEntry>* entries,
                               Error* error) {
  return target_->ListDirectory(path, entries, error);
}

bool EnvWrapper::ListOpenDirectory(int dir_fd, ListingReceiver* receiver,
                                   Error* error) {
  return target_->ListOpenDirectory(dir_fd, receiver, error);
}

bool EnvWrapper::MakeDirectoryOnly(const std::string& path, mode_t mode,
                                   Error* error) {
  return target_->MakeDirectoryOnly(path, mode, error);
}

bool EnvWrapper::RemoveDirectory(const std::string& path, Error* error) {
  return target_->RemoveDirectory(path, error);
}

bool EnvWrapper::CreateUnnamedFile(int dir_fd, mode_t mode, int* fd,
                                   Error* error) {
  return target_->CreateUnnamedFile(dir_fd, mode, fd, error);
}

bool EnvWrapper::CreateNamedFile(int dir_fd, const std::string& name,
                                 mode_t mode, int* fd, Error* error) {
  return target_->CreateNamedFile(dir_fd, name, mode, fd, error);
}

bool EnvWrapper::SetAttributes(int fd, uid_t owner, gid_t group, mode_t mode,
                               Error* error) {
  return target_->SetAttributes(fd, owner, group, mode, error);
}

bool EnvWrapper::Write(int fd, std::string_view data, Error* error) {
  return target_->Write(fd, data, error);
}

bool EnvWrapper::SyncFile(int fd, Error* error) {
  return target_->SyncFile(fd, error);
}

bool EnvWrapper::SyncDirectory(int dir_fd, Error* error) {
  return target_->SyncDirectory(dir_fd, error);
}

bool EnvWrapper::LinkUnnamedFile(int fd, int dir_fd, const std::string& name,
                                 Error* error) {
  return target_->LinkUnnamedFile(fd, dir_fd, name, error);
}

bool EnvWrapper::Rename(int dir_fd, const std::string& from,
                        const std::string& to, Error* error) {
  return target_->Rename(dir_fd, from, to, error);
}

bool EnvWrapper::RenameNoReplace(int dir_fd, const std::string& from,
                                 const std::string& to, Error* error) {
  return target_->RenameNoReplace(dir_fd, from, to, error);
}

bool EnvWrapper::Link(int dir_fd, const std::string& from,
                      const std::string& to, Error* error) {
  return target_->Link(dir_fd, from, to, error);
}

bool EnvWrapper::Remove(int dir_fd, const std::string& name, Error* error) {
  return target_->Remove(dir_fd, name, error);
}

bool EnvWrapper::ReadLink(const std::string& path, std::string* target,
                          Error* error) {
  return target_->ReadLink(path, target, error);
}

bool EnvWrapper::LockExclusive(int fd, Error* error) {
  return target_->LockExclusive(fd, error);
}

bool EnvWrapper::Close(int fd, Error* error) {
  return target_->Close(fd, error);
}

bool EnvWrapper::ProcessExists(pid_t pid) {
  return target_->ProcessExists(pid);
}

pid_t EnvWrapper::ProcessId() { return target_->ProcessId(); }

int EnvWrapper::AvailableCores() { return target_->AvailableCores(); }

bool EnvWrapper::UseOwnDescriptorTable(Error* error) {
  return target_->UseOwnDescriptorTable(error);
}

std::time_t EnvWrapper::NowSeconds() { return target_->NowSeconds(); }

void EnvWrapper::WaitForSecond(std::time_t second) {
  target_->WaitForSecond(second);
}

bool EnvWrapper::LocalStamp(std::time_t when, std::string* stamp) {
  return target_->LocalStamp(when, stamp);
}

std::uint64_t EnvWrapper::MonotonicNanoseconds() {
  return target_->MonotonicNanoseconds();
}

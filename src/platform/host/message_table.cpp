// Placeholder translation unit of the host library; the message table lands here.
namespace host {}

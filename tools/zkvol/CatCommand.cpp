/*
 * Writes the stored bytes of one object of a volume to the output stream or, with -o, to a file.
 */
#include "Args.h"
#include "Command.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "OutputFile.h"
#include "ToolSupport.h"

int RunCat(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const bool bForce = list.TakeFlag("--force");
    const auto outPath = list.TakeOption("-o");
    const auto positionals = list.Positionals(2);
    const std::int32_t objectId = ParseInt32(positionals[1], "OBJECT_ID");
    if (bForce && !outPath)
        throw UsageError("--force needs -o FILE");
    // Refusing here, before the volume is opened, means a taken path costs no read; --force skips
    // the test.
    if (outPath && !bForce)
        RefuseExisting(*outPath);

    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey);
    const auto data = db->GetObjectData(objectId);
    // Testing before any output is opened means an object without a document leaves no file behind
    // and gives exit status 1.
    if (!data)
        throw ToolError("object " + positionals[1] + " has no document", ExitNotFound);

    if (outPath) {
        // Commit comes last, so an exception from Write skips it.
        NewFile file(*outPath, bForce);
        file.Write(*data);
        file.Commit();
    } else {
        io.out.write(reinterpret_cast<const char*>(data->data()),
                     static_cast<std::streamsize>(data->size()));
    }
    return ExitOk;
}

#!/usr/bin/env node
// Runs one batch in DOSBox-X (the WebAssembly build of the npm package
// "emulators") headless under Node, for the tests of the oldest processors.
//
//   node dosboxx_driver.js --modules DIR --folder DIR --cputype 286
//                          [--timeout SECONDS] [--attempts N]
//
// --modules: the folder that holds node_modules/emulators.
// --folder: a host folder whose files (subfolders included) are put on C:;
//   it must hold KRUN.BAT, the batch to run. After the run every file of C:
//   is written back into the folder (names in upper case, as DOS made them).
// --cputype: the value of [cpu] cputype= (8086, 80186, 286, 386, ...).
//
// --timeout: seconds for one attempt; --attempts: runs started at most, a
// run in which the emulator crashes being started again.
// KORM_DOSBOXX_CRASH_RUNS=N in the environment makes the first N runs crash
// on purpose at the end of the batch, before any file comes back (a test of
// the retries).
//
// Exit status: 0 the batch ran to its end; 3 the emulator crashed on every
// attempt; 4 the batch did not end within the timeout; 1 a usage or setup
// error. The last line on standard output is "attempts: N crashes: M"; on
// standard error each crash, and the console of a run that did not finish.
// A finished run leaves its console in KSTDOUT.TXT in the folder.
"use strict";

const fs = require("fs");
const path = require("path");
const childProcess = require("child_process");

const END_MARKER = "KORM-DOSBOXX-END";
const EXIT_FINISHED = 0, EXIT_SETUP = 1, EXIT_CRASHED = 3, EXIT_TIMED_OUT = 4;

function parseArguments(argv) {
    const options = { timeout: 60, attempts: 3, once: false, crash: false };
    for (let i = 0; i < argv.length; ++i) {
        const name = argv[i];
        if (name === "--once") { options.once = true; continue; }
        if (name === "--crash") { options.crash = true; continue; }
        if (i + 1 >= argv.length) throw new Error("missing value after " + name);
        const value = argv[++i];
        if (name === "--modules") options.modules = value;
        else if (name === "--folder") options.folder = value;
        else if (name === "--cputype") options.cputype = value;
        else if (name === "--timeout") options.timeout = Number(value);
        else if (name === "--attempts") options.attempts = Number(value);
        else throw new Error("unknown option " + name);
    }
    if (!options.modules || !options.folder || !options.cputype)
        throw new Error("--modules, --folder and --cputype are required");
    return options;
}

function dosboxConf(cputype) {
    return [
        "[sdl]", "autolock=false",
        "[dosbox]", "machine=svga_s3", "memsize=16", "startbanner=false",
        "[cpu]", "core=normal", "cputype=" + cputype, "cycles=fixed 20000",
        "[mixer]", "nosound=true",
        "[sblaster]", "sbtype=none",
        "[speaker]", "pcspeaker=false",
        "[autoexec]", "MOUNT C .", "C:", "CD \\", "CALL KRUN.BAT", "CD \\", "ECHO " + END_MARKER, "",
    ].join("\n");
}

// Every file under sRoot as { path: "SUB/NAME.EXT", contents }. A fresh
// Uint8Array each: a small Buffer shares Node's 8 KiB pool, and the whole
// pool would land in the DOS file.
function filesUnder(sRoot, sPrefix = "") {
    const aFiles = [];
    for (const entry of fs.readdirSync(path.join(sRoot, sPrefix), { withFileTypes: true })) {
        const sRel = sPrefix ? sPrefix + "/" + entry.name : entry.name;
        if (entry.isDirectory()) aFiles.push(...filesUnder(sRoot, sRel));
        else aFiles.push({ path: sRel, contents: new Uint8Array(fs.readFileSync(path.join(sRoot, sRel))) });
    }
    return aFiles;
}

// The paths of the files in the emulator's tree of C:.
function filesInTree(node, sPrefix = "") {
    const aPaths = [];
    for (const child of node.nodes || []) {
        if (!sPrefix && child.name === ".jsdos") continue;  // the emulator's own configuration
        const sRel = sPrefix ? sPrefix + "/" + child.name : child.name;
        if (child.nodes) aPaths.push(...filesInTree(child, sRel));
        else aPaths.push(sRel);
    }
    return aPaths;
}

// Removes the files of sRoot whose names match a file of C: without regard
// to case, so that the copy that DOS left takes their place.
function removeCaseTwin(sRoot, sRel) {
    let sDir = sRoot;
    const aParts = sRel.split("/");
    for (let i = 0; i < aParts.length; ++i) {
        if (!fs.existsSync(sDir)) return;
        const sMatch = fs.readdirSync(sDir).find((s) => s.toUpperCase() === aParts[i].toUpperCase());
        if (sMatch === undefined) return;
        if (i + 1 < aParts.length) sDir = path.join(sDir, sMatch);
        else if (sMatch !== aParts[i]) fs.rmSync(path.join(sDir, sMatch), { force: true });
    }
}

// One run in this process. The build hands control back to Node whenever
// about 24 ms of Date.now() time have passed, wherever it is, and some of
// those returns crash it (a RuntimeError inside DOS's file closing when a
// program ends); a Date.now that runs a thousand times slower removed them.
async function runOnce(options) {
    const startReal = Date.now.bind(Date);
    const msEpoch = startReal();
    Date.now = () => msEpoch + (startReal() - msEpoch) / 1000;

    require(path.join(path.resolve(options.modules), "node_modules", "emulators"));
    const emulators = global.emulators;
    emulators.pathPrefix = path.join(path.resolve(options.modules), "node_modules", "emulators", "dist") + "/";

    const init = [{ dosboxConf: dosboxConf(options.cputype), jsdosConf: { version: "8" } },
                  ...filesUnder(options.folder)];
    const ci = await emulators.dosboxXNode(init);
    let sStdout = "";
    await new Promise((resolve) => {
        ci.events().onStdout((sMessage) => {
            process.stdout.write(sMessage);
            sStdout += sMessage;
            if (sStdout.includes("\n" + END_MARKER + "\r")) resolve();  // the echo, not the command line
        });
    });
    const aFiles = [];
    for (const sRel of filesInTree(await ci.fsTree()))
        aFiles.push({ sRel, contents: await ci.fsReadFile(sRel) });
    if (options.crash)
        throw new WebAssembly.RuntimeError("crash asked for by KORM_DOSBOXX_CRASH_RUNS");
    // From here on synchronous to the exit: a crash can no longer come
    // between the first file written back and the status.
    for (const file of aFiles) {
        removeCaseTwin(options.folder, file.sRel);
        const sHost = path.join(options.folder, file.sRel);
        fs.mkdirSync(path.dirname(sHost), { recursive: true });
        fs.writeFileSync(sHost, file.contents);
    }
    process.exit(EXIT_FINISHED);
}

// One attempt in a child process, which streams the console on its
// standard output.
function runChild(options, bCrash) {
    const asArgs = [__filename, "--once", "--modules", options.modules, "--folder", options.folder,
                    "--cputype", options.cputype, ...(bCrash ? ["--crash"] : [])];
    const r = childProcess.spawnSync(process.execPath, asArgs, {
        encoding: "utf8", timeout: options.timeout * 1000, killSignal: "SIGKILL", maxBuffer: 64 << 20 });
    const sConsole = r.stdout || "";
    let status = r.status;
    let sLog = r.stderr || "";
    if (r.error && r.error.code === "ETIMEDOUT") {
        status = EXIT_TIMED_OUT;
        sLog += "no end within " + options.timeout + " s\n";
    } else if (status === null) {
        status = EXIT_CRASHED;
        sLog += "killed by " + r.signal + "\n";
    }
    if (status !== EXIT_FINISHED && status !== EXIT_SETUP)
        sLog += "console (its end):\n" + sConsole.slice(-4000) + "\n";
    return { status, sLog, sConsole };
}

async function main() {
    let options;
    try {
        options = parseArguments(process.argv.slice(2));
        if (!fs.existsSync(path.join(options.modules, "node_modules", "emulators", "package.json")))
            throw new Error("the package emulators is not installed in " + options.modules);
        if (!fs.existsSync(path.join(options.folder, "KRUN.BAT")))
            throw new Error("no KRUN.BAT in " + options.folder);
    } catch (e) {
        process.stderr.write("dosboxx_driver: " + e.message + "\n");
        process.exit(EXIT_SETUP);
    }

    if (options.once) {
        // Any error from here on is the emulator's: a wasm trap, an abort.
        process.on("uncaughtException", (e) => {
            process.stderr.write("emulator crashed: " + (e && e.stack || e) + "\n");
            process.exit(EXIT_CRASHED);
        });
        process.on("unhandledRejection", (e) => {
            process.stderr.write("emulator crashed: " + (e && e.stack || e) + "\n");
            process.exit(EXIT_CRASHED);
        });
        await runOnce(options);
    }

    // The files go back into the folder only after a finished run, so each
    // attempt starts from the same C:.
    const nCrashRuns = Number(process.env.KORM_DOSBOXX_CRASH_RUNS || 0);
    let nCrashes = 0, nAttempts = 0, status = EXIT_CRASHED;
    while (nAttempts < options.attempts) {
        ++nAttempts;
        const r = runChild(options, nAttempts <= nCrashRuns);
        status = r.status;
        if (status === EXIT_CRASHED) {
            ++nCrashes;
            process.stderr.write("attempt " + nAttempts + ": " + r.sLog);
            continue;
        }
        if (status === EXIT_FINISHED) fs.writeFileSync(path.join(options.folder, "KSTDOUT.TXT"), r.sConsole);
        else process.stderr.write(r.sLog);
        break;
    }
    process.stdout.write("attempts: " + nAttempts + " crashes: " + nCrashes + "\n");
    process.exit(status);
}

main();

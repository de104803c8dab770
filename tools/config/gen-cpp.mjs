// Writes the resolved build configuration as C++ constants.
//   node gen-cpp.mjs <profile> <output header>
import { readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { resolveConfig, repoRoot } from './resolve.mjs';

const [profile = 'product', out] = process.argv.slice(2);
if (!out) {
  console.error('usage: gen-cpp.mjs <profile> <output header>');
  process.exit(2);
}
const cfg = resolveConfig(profile);
const cap = JSON.parse(readFileSync(join(repoRoot, 'config', 'capability.json'), 'utf8'));

const s = (v) => JSON.stringify(String(v)); // JSON string escapes are valid C++ for our ASCII data
const sv = (v) => `std::string_view{${s(v)}}`;
const lines = [];
const add = (l) => lines.push(l);

add('// Generated from config/ by tools/config/gen-cpp.mjs. Do not edit.');
add('#pragma once');
add('#include <array>');
add('#include <cstdint>');
add('#include <string_view>');
add('');
add('namespace dw::config {');
add(`inline constexpr std::string_view kProfile = ${s(cfg.profile)};`);
const id = cfg.identity;
add(`inline constexpr std::string_view kProductName = ${s(id.productName)};`);
add(`inline constexpr std::string_view kVersion = ${s(id.version)};`);
add(`inline constexpr std::string_view kIdentifier = ${s(id.identifier)};`);
add(`inline constexpr std::string_view kDescription = ${s(id.description)};`);
add(`inline constexpr std::string_view kAuthors = ${s(id.authors)};`);
add(`inline constexpr std::string_view kPackageName = ${s(id.packageName)};`);
add(`inline constexpr std::string_view kCompanyName = ${s(id.companyName)};`);
add('');
const w = cfg.window;
add('struct WindowConfig {');
add('  std::string_view label, page, title;');
add('  double width, height, min_width, min_height;');
add('  bool resizable, maximizable, minimizable, closable, centered, visible, focused, decorations, file_drop;');
add('};');
add(`inline constexpr std::array<WindowConfig, 1> kWindows = {{{${s(w.label)}, ${s(w.page)}, ${s(w.title)}, ${w.width}, ${w.height}, ${w.minWidth}, ${w.minHeight}, ${w.resizable}, ${w.maximizable}, ${w.minimizable}, ${w.closable}, ${w.centered}, ${w.visible}, ${w.focused}, ${w.decorations}, ${w.fileDropEnabled}}}};`);
add('');
add(`inline constexpr std::string_view kAppScheme = ${s(cfg.scheme.name)};`);
add(`inline constexpr std::string_view kAppHost = ${s(cfg.scheme.host)};`);
add(`inline constexpr std::string_view kAppOrigin = ${s(cfg.scheme.appOrigin)};`);
add(`inline constexpr std::string_view kIpcScheme = ${s(cfg.scheme.ipc)};`);
add(`inline constexpr std::string_view kIpcOrigin = ${s(cfg.scheme.ipcOrigin)};`);
add(`inline constexpr std::string_view kDevServerUrl = ${s(cfg.devServerUrl)};`);
add(`inline constexpr std::string_view kFrontendDir = ${s(cfg.frontendDir)};`);
add(`inline constexpr std::array<std::string_view, ${cfg.bundleIcons.length}> kBundleIcons = {${cfg.bundleIcons.map(sv).join(', ')}};`);
add('');
add(`inline constexpr std::string_view kContentSecurityPolicy = ${s(cfg.policy)};`);
add('');
add('struct HostSetting { std::string_view key, origin; };');
const hostKeys = Object.keys(cfg.hosts);
add(`inline constexpr std::array<HostSetting, ${hostKeys.length}> kHosts = {{`);
for (const k of hostKeys) add(`  {${s(k)}, ${s(cfg.hosts[k].origin)}},`);
add('}};');
add(`inline constexpr std::array<std::string_view, ${cfg.httpScope.length}> kHttpScope = {${cfg.httpScope.map(sv).join(', ')}};`);
add(`inline constexpr std::array<std::string_view, ${cfg.frameOrigins.length}> kFrameOrigins = {${cfg.frameOrigins.map(sv).join(', ')}};`);
add(`inline constexpr std::array<std::string_view, ${cfg.openerScope.length}> kOpenerScope = {${cfg.openerScope.map(sv).join(', ')}};`);
add(`inline constexpr std::string_view kTranslateEndpoint = ${s(cfg.translateEndpoint)};`);
add('');
add(`inline constexpr std::array<std::string_view, ${cfg.updater.endpoints.length}> kUpdaterEndpoints = {${cfg.updater.endpoints.map(sv).join(', ')}};`);
add(`inline constexpr std::string_view kUpdaterPubkey = ${s(cfg.updater.pubkey)};`);
add(`inline constexpr bool kUpdaterAllowInsecure = ${cfg.updater.allowInsecure};`);
add('');
add('// The capability of the main window: service, command and the scope number of');
add('// its second grant (0 when the command has only its plain grant).');
add('struct CapabilityEntry { std::string_view service, command; std::uint64_t scope_ref; };');
const entries = [];
for (const [svc, cmds] of Object.entries(cap.services)) {
  for (const c of cmds) entries.push([svc, c, cap.scopedCommands?.[svc]?.[c] ?? 0]);
}
add(`inline constexpr std::array<CapabilityEntry, ${entries.length}> kCapability = {{`);
for (const [a, b, n] of entries) add(`  {${s(a)}, ${s(b)}, ${n}},`);
add('}};');
add(`inline constexpr std::array<std::string_view, ${cap.windows.length}> kCapabilityWindows = {${cap.windows.map(sv).join(', ')}};`);
add('}  // namespace dw::config');
add('');

const text = lines.join('\n');
mkdirSync(dirname(out), { recursive: true });
if (!existsSync(out) || readFileSync(out, 'utf8') !== text) writeFileSync(out, text);

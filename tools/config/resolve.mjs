// Resolves the build-time configuration: config/app.json plus one profile
// (product or demo) into plain values: every host as an origin, the policy
// text, the HTTP scope and the updater settings. Used by the C++ generator,
// the page build and the fixture server, so all three always agree.
import { readFileSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');

function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

function originOf(scheme, host, port) {
  const defaultPort = scheme === 'https' ? 443 : 80;
  return port && port !== defaultPort ? `${scheme}://${host}:${port}` : `${scheme}://${host}`;
}

function remoteProxyHost(text) {
  const host = String(text).trim().toLowerCase();
  if (!/^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+(:\d{1,5})?$/.test(host)) {
    throw new Error(`DW_REMOTE_PROXY must be a host name (and port), such as api.example.org, not "${text}"`);
  }
  return host;
}

export function resolveConfig(profileName = 'product', env = process.env) {
  const app = readJson(join(repoRoot, 'config', 'app.json'));
  const profile = readJson(join(repoRoot, 'config', 'profiles', `${profileName}.json`));
  const hosts = {};
  for (const key of app.hostKeys) {
    if (profileName === 'demo') {
      const scheme = env.DW_FIXTURE_SCHEME || profile.scheme;
      const host = env.DW_FIXTURE_HOST || profile.host;
      const base = Number(env.DW_FIXTURE_BASE_PORT || profile.basePort);
      const port = base + profile.ports[key];
      hosts[key] = { scheme, host, port, authority: `${host}:${port}`, origin: originOf(scheme, host, port) };
    } else {
      const scheme = profile.scheme;
      // The product's proxy endpoint is a reserved name the built-in proxy
      // answers in the process; DW_REMOTE_PROXY names a proxy host of one's own instead.
      const host = key === 'proxy' && env.DW_REMOTE_PROXY ? remoteProxyHost(env.DW_REMOTE_PROXY) : profile.hosts[key];
      if (!host) throw new Error(`profile ${profileName} names no host for ${key}`);
      hosts[key] = { scheme, host, port: null, authority: host, origin: originOf(scheme, host, null) };
    }
  }
  const schemeName = app.scheme.name;
  const appOrigin = `${schemeName}://${app.scheme.host}`;
  const ipcOrigin = `${app.scheme.ipc}://${app.scheme.host}`;
  const policy = app.policy
    .map(([name, sources]) => [
      name,
      ...sources.map((s) => {
        if (s === '@ipcOrigin') return ipcOrigin;
        if (s.startsWith('@')) {
          const h = hosts[s.slice(1)];
          if (!h) throw new Error(`policy names unknown host ${s}`);
          return h.origin;
        }
        return s;
      }),
    ].join(' '))
    .join('; ');
  const httpScope = app.httpScope.map((k) => `${hosts[k].origin}/**`);
  // The hosts whose documents (PDFs) may show in a frame of the page: the
  // host navigation policy admits exactly the ones the policy's frame-src names.
  const frameSrc = app.policy.find(([name]) => name === 'frame-src')?.[1] ?? [];
  const frameOrigins = frameSrc.filter((s) => s.startsWith('@')).map((s) => hosts[s.slice(1)].origin);

  let pubkey = env.DW_UPDATER_PUBKEY || profile.updaterPubkey || '';
  const pubkeyFile = env.DW_UPDATER_PUBKEY_FILE;
  if (!pubkey && pubkeyFile && existsSync(pubkeyFile)) {
    pubkey = Buffer.from(readFileSync(pubkeyFile, 'utf8')).toString('base64');
  }
  // The About page's four links; "@<host key>/<path>" names a path on one of the hosts.
  const aboutLinks = {};
  for (const [name, link] of Object.entries(profile.aboutLinks ?? {})) {
    const m = /^@(\w+)(\/.*)?$/.exec(link);
    if (m && !hosts[m[1]]) throw new Error(`aboutLinks.${name} names unknown host ${m[1]}`);
    aboutLinks[name] = m ? `${hosts[m[1]].origin}${m[2] ?? '/'}` : link;
  }
  const updaterEndpoint = env.DW_UPDATER_ENDPOINT || `${hosts.updates.origin}${app.updater.feedPath}`;

  return {
    profile: profileName,
    // A profile may override identity fields: the demo has its own identifier,
    // so its data folder never is a real installation's.
    identity: { ...app.identity, ...(profile.identity ?? {}) },
    window: app.window,
    scheme: { ...app.scheme, appOrigin, ipcOrigin },
    hosts,
    policy,
    httpScope,
    frameOrigins,
    openerScope: app.openerScope,
    aboutLinks,
    translateEndpoint: `${hosts.translate.origin}${app.translatePath}`,
    updater: {
      endpoints: [updaterEndpoint],
      pubkey,
      allowInsecure: Boolean(profile.allowInsecureUpdater),
    },
    devServerUrl: app.devServerUrl,
    frontendDir: app.frontendDir,
    bundleIcons: app.bundleIcons,
  };
}

// Command-line use: node resolve.mjs <profile> prints the resolved JSON.
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.stdout.write(JSON.stringify(resolveConfig(process.argv[2] || 'product'), null, 2) + '\n');
}

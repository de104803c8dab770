// The page's layers, checked by `make test-layers`: imports run one way,
// core <- data <- views <- app, and among the views reader <- browse <-
// library, with downloads standing alone. A view is reached from outside only
// through its index.ts. Test support (ui/test, */testing/) serves tests only.
// Run as `npm run layers`, which hands it every page file.
const { join } = require('node:path');

const views = '(browse|reader|downloads|library)';
// The rooms of data, bottom up: each may import those before it only. The
// backup and the downloads stand above all of them.
const rooms = ['api', 'cache', 'thread', 'filters', 'library'];
const above = ['backup', 'downloads'];
const anyRoom = `(${rooms.join('|')})`;
const test = '(\\.test\\.tsx?$|^test/|/testing/)';
// The demo build's test hooks and benchmark pages: they sit in a testing/
// folder beside what they drive, and the product build drops them.
const demoOnly = '/testing/[A-Za-z]*([tT]estHooks|[bB]enchPages)\\.tsx?$';

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'core-stands-alone',
      comment: 'core is the ground: it imports no other folder of ui (test support aside, for its tests)',
      severity: 'error',
      from: { path: '^core/' },
      to: { path: '^(data|browse|reader|downloads|library|app)/' },
    },
    {
      name: 'data-on-core',
      comment: 'data imports core only',
      severity: 'error',
      from: { path: '^data/' },
      to: { path: '^(browse|reader|downloads|library|app)/' },
    },
    {
      name: 'reader-first',
      comment: 'the reader is the first of the views: it imports no other view',
      severity: 'error',
      from: { path: '^reader/' },
      to: { path: '^(browse|downloads|library)/' },
    },
    {
      name: 'browse-on-reader',
      comment: 'board browsing may use the reader, no other view',
      severity: 'error',
      from: { path: '^browse/' },
      to: { path: '^(downloads|library)/' },
    },
    {
      name: 'library-on-browse-and-reader',
      comment: 'the library may use board browsing and the reader, not the Downloads page',
      severity: 'error',
      from: { path: '^library/' },
      to: { path: '^downloads/' },
    },
    {
      name: 'downloads-alone',
      comment: 'the Downloads page uses no other view',
      severity: 'error',
      from: { path: '^downloads/' },
      to: { path: '^(browse|reader|library)/' },
    },
    {
      name: 'views-through-index',
      comment: 'a view is reached from outside it only through its index.ts',
      severity: 'error',
      from: { path: '^([^/]+)/' },
      to: { path: `^${views}/`, pathNot: ['^$1/', `^${views}/index\\.ts$`] },
    },
    ...rooms.map((room, i) => ({
      name: `data-${room}-in-order`,
      comment: `data/${room} imports ${i === 0 ? 'no other room of data' : `the rooms before it only (${rooms.slice(0, i).join(', ')})`}`,
      severity: 'error',
      from: { path: `^data/${room}/` },
      to: { path: `^data/(${[...rooms.slice(i + 1), ...above].join('|')})/` },
    })),
    {
      name: 'data-in-rooms',
      comment: 'every file of data sits in a room (or in backup, downloads or test support)',
      severity: 'error',
      from: { path: '^data/', pathNot: `^data/(${[...rooms, ...above, 'testing'].join('|')})/` },
      to: {},
    },
    {
      name: 'rooms-through-index',
      comment:
        "a room of data is reached from outside it only through its index.ts; the pattern engine's eager install is imported for its effect, the start-up creates the personal stores one by one in the order of their keys, and the data rooms' own test support takes the modules it drives one by one",
      severity: 'error',
      from: { path: '^((?:data/)?[^/]+)/', pathNot: ['^app/boot/persistedStores\\.ts$', '^data/testing/'] },
      to: {
        path: `^data/${anyRoom}/`,
        pathNot: ['^$1/', `^data/${anyRoom}/index\\.ts$`, '^data/filters/linearRegexReady\\.ts$'],
      },
    },
    {
      name: 'nothing-imports-app',
      comment: 'app composes the page on top; nothing imports it',
      severity: 'error',
      from: { pathNot: '^app/' },
      to: { path: '^app/' },
    },
    {
      name: 'test-hooks-from-main',
      comment:
        "the demo build's test hooks and benchmark pages load from app/main.tsx only (through a view's index.ts)",
      severity: 'error',
      from: { pathNot: ['^app/main\\.tsx$', `^${views}/index\\.ts$`, test] },
      to: { path: demoOnly },
    },
    {
      name: 'test-support-for-tests',
      comment: 'test support is for tests; page code never imports it (the demo build\'s hooks aside, above)',
      severity: 'error',
      from: { pathNot: test },
      to: { path: test, pathNot: demoOnly },
    },
    {
      name: 'build-tooling-apart',
      comment: "the build's own plugins (build/) run in the build only: they import no page folder",
      severity: 'error',
      from: { path: '^build/' },
      to: { path: '^(core|data|browse|reader|downloads|library|app|test)/' },
    },
    {
      name: 'page-without-tooling',
      comment: "the page never imports the build's plugins",
      severity: 'error',
      from: { pathNot: '^build/' },
      to: { path: '^build/' },
    },
    {
      name: 'test-support-below-views',
      comment: 'the shared test support stands on core and data only',
      severity: 'error',
      from: { path: '^test/' },
      to: { path: '^(browse|reader|downloads|library|app)/' },
    },
    {
      name: 'no-cycles',
      comment:
        'no module reaches itself again through its imports, so no folder does; a post card and its reply tree draw each other, in one folder',
      severity: 'error',
      from: { pathNot: '^reader/post/(PostCard|ReplyTree)\\.tsx$' },
      to: { circular: true },
    },
    {
      name: 'page-in-layers',
      comment: 'every page file sits in one of the layers (or is test support)',
      severity: 'error',
      from: { pathNot: ['^(build|core|data|browse|reader|downloads|library|app|test)/', '^env\\.d\\.ts$', '^\\.\\./'] },
      to: {},
    },
    {
      name: 'no-unresolved',
      comment: 'every import of a page file resolves to a file (packages are the type checker\'s to find)',
      severity: 'error',
      from: {},
      to: { couldNotResolve: true, path: '^\\.' },
    },
  ],
  options: {
    // Outside the page (the fixture data the tests use) is not followed.
    doNotFollow: { path: ['node_modules', '^\\.\\./'] },
    exclude: { path: '(^|/)(node_modules|dist[^/]*)/' },
    babelConfig: { fileName: join(__dirname, '.dependency-cruiser-babel.cjs') },
    enhancedResolveOptions: {
      extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'],
      conditionNames: ['import', 'require', 'node', 'default', 'types'],
    },
    reporterOptions: {
      text: { highlightFocused: false },
    },
  },
};

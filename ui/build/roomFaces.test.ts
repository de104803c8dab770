// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { faceExports, throughFaces, FACE } from './roomFaces';

const face = [
  '// A face.',
  "export { useThreadStore, type ThreadState } from './threadStore';",
  "export { prefetchThreadData, prefetchPostMedia } from './prefetch';",
  "export type { Post } from './types';",
  "export { loadLinearRegex as loadPatternEngine } from './linearRegexLoader';",
].join('\n');

describe('faceExports', () => {
  it('lists the values a face passes on, with their module and own name, and no types', () => {
    expect(Object.fromEntries(faceExports(face))).toEqual({
      useThreadStore: { from: './threadStore', name: 'useThreadStore' },
      prefetchThreadData: { from: './prefetch', name: 'prefetchThreadData' },
      prefetchPostMedia: { from: './prefetch', name: 'prefetchPostMedia' },
      loadPatternEngine: { from: './linearRegexLoader', name: 'loadLinearRegex' },
    });
  });
});

describe('throughFaces', () => {
  const names = faceExports(face);
  const lookup = (specifier: string) =>
    specifier === '../data/thread' ? { names, specifier: (from: string) => `../data/thread/${from.slice(2)}` } : null;

  it.each([
    [
      'names split by the module they come from',
      'import { useThreadStore, prefetchPostMedia } from "../data/thread";',
      'import { useThreadStore } from "../data/thread/threadStore";\nimport { prefetchPostMedia } from "../data/thread/prefetch";',
    ],
    [
      'a local name kept, a face alias undone',
      "import { useThreadStore as threads, loadPatternEngine } from '../data/thread';",
      "import { useThreadStore as threads } from '../data/thread/threadStore';\nimport { loadLinearRegex as loadPatternEngine } from '../data/thread/linearRegexLoader';",
    ],
    ['a re-export', "export { prefetchThreadData } from '../data/thread';", "export { prefetchThreadData } from '../data/thread/prefetch';"],
    [
      'an import over lines',
      "import {\n  prefetchThreadData,\n  prefetchPostMedia,\n} from '../data/thread';",
      "import { prefetchThreadData, prefetchPostMedia } from '../data/thread/prefetch';",
    ],
  ])('%s', (_what, code, expected) => {
    expect(throughFaces(code, lookup)).toBe(expected);
  });

  it.each([
    ['a name the face does not list', "import { useThreadStore, unknown } from '../data/thread';"],
    ['a namespace import', "import * as thread from '../data/thread';"],
    ['what is no face', "import { useThreadStore } from '../data/thread/threadStore';"],
  ])('leaves %s as it is', (_what, code) => {
    expect(throughFaces(code, lookup)).toBeNull();
  });
});

describe('FACE', () => {
  it.each([
    ['/ui/data/thread/index.ts', true],
    ['C:\\ui\\data\\api\\index.ts', true],
    ['/ui/data/backup/index.ts', false],
    ['/ui/data/thread/threadStore.ts', false],
    ['/ui/reader/index.ts', false],
  ])('%s: %s', (id, expected) => {
    expect(FACE.test(id)).toBe(expected);
  });
});

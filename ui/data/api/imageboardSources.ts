// The six sources the page reads, in the order every source list shows them.
import type { HostKey } from '../../core/net/siteHosts';

export interface SourceFeatures {
  posting: boolean;
  archive: boolean;
  categories: boolean;
}

export interface ImageboardSource {
  id: string;
  name: string;
  shortName: string;
  description: string;
  isDefault: boolean;
  features: SourceFeatures;
  /**
   * The source's own web pages, where the page knows them: the configured host
   * and the shape of a thread's path ("thread": /<board>/thread/<no>#p<post>,
   * "res": /<board>/res/<no>.html#<post>). Absent where threads have no one
   * address (2chan spreads its boards over several servers).
   */
  web?: { host: HostKey; threadPath: 'thread' | 'res' };
}

export const DEFAULT_SOURCE_ID = '4chan';

const readOnly: SourceFeatures = { posting: false, archive: false, categories: false };

export const imageboardSources: readonly ImageboardSource[] = [
  {
    id: '4chan',
    name: '4chan',
    shortName: '4CH',
    description: 'The original imageboard',
    isDefault: true,
    features: { posting: true, archive: true, categories: true },
    web: { host: 'fourchanBoards', threadPath: 'thread' },
  },
  {
    id: '8kun',
    name: '8kun',
    shortName: '8K',
    description: 'User-created boards',
    isDefault: false,
    features: readOnly,
    web: { host: 'eightkun', threadPath: 'res' },
  },
  {
    id: 'lainchan',
    name: 'Lainchan',
    shortName: 'LAIN',
    description: 'Cyberpunk-themed imageboard',
    isDefault: false,
    features: readOnly,
    web: { host: 'lainchan', threadPath: 'res' },
  },
  {
    id: 'endchan',
    name: 'Endchan',
    shortName: 'END',
    description: 'Decentralized, privacy-focused imageboard',
    isDefault: false,
    features: readOnly,
    web: { host: 'endchan', threadPath: 'res' },
  },
  {
    id: 'kohlchan',
    name: 'Kohlchan',
    shortName: 'KOH',
    description: 'German-origin imageboard',
    isDefault: false,
    features: readOnly,
    web: { host: 'kohlchan', threadPath: 'res' },
  },
  {
    id: '2chan',
    name: '2chan/Futaba',
    shortName: '2CH',
    description: 'Original Japanese Futaba imageboard',
    isDefault: false,
    features: readOnly,
  },
];

/** The source with this id, if there is one. */
export function findSource(id: string | null | undefined): ImageboardSource | undefined {
  return imageboardSources.find((s) => s.id === id);
}

export { CollectionsView } from './collections/CollectionsView';
